// DialogItems.cpp: the item arguments read into the dialog's three tables.
#include "server/gui/DialogItems.h"

#include "install/DebugLog.h"
#include "install/DialogItemValue.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

FieldList general = {0, nullptr};
FieldList locations = {0, nullptr};
ToggleList start_options = {0, nullptr};
char* status_file_name = const_cast<char*>("/tmp/kestal.sinstall.status");
int kill_server_dialog = 0;
int label_width = 29;
const char* const install_title = "Kestal KAP Server Install";

namespace {

char* frameCopy(const char* text) {
    return ml_strdup(eh_ml_current(), text ? text : "");
}

void* frameGrow(void* block, std::size_t size) {
    return ml_realloc(eh_ml_current(), block, size);
}

// "%s:" of the label.
char* withColon(const char* label) {
    std::size_t length = std::strlen(label);
    char* text = static_cast<char*>(ml_malloc(eh_ml_current(), length + 2));
    std::memcpy(text, label, length);
    text[length] = ':';
    text[length + 1] = '\0';
    return text;
}

// Cuts text at the next ':' (replaced by a NUL) and returns what follows it, or null when
// there is no ':'.
char* cutAtColon(char* text) {
    char* colon = std::strchr(text, ':');
    if (!colon)
        return nullptr;
    *colon = '\0';
    return colon + 1;
}

void appendEntry(FieldList* list, int kind, void* detail) {
    list->entries = static_cast<FieldEntry*>(
        frameGrow(list->entries, sizeof(FieldEntry) * static_cast<std::size_t>(list->count + 1)));
    list->entries[list->count].kind = kind;
    list->entries[list->count].detail = detail;
    ++list->count;
}

void skipNameless(const char* what, const char* text) {
    dbFile << "dialog " << what << " without a name skipped: " << text << std::endl;
}

} // namespace

char* read_label_value(const char* text, char** name, char** label, char** value) {
    char* copy = frameCopy(text);
    static char empty[] = "";
    *name = copy;
    char* rest = cutAtColon(copy);
    *label = rest ? rest : empty;
    rest = rest ? cutAtColon(rest) : nullptr;
    *value = rest ? rest : empty;
    return rest ? cutAtItemSeparator(rest, ':') : nullptr;
}

void split_choices(const char* value, ChoiceField* choice) {
    char* copy = frameCopy(value);
    for (char* piece = copy;;) {
        char* next = cutAtItemSeparator(piece, ',');
        unescapeItemValue(piece);
        choice->choices = static_cast<char**>(frameGrow(
            choice->choices, sizeof(char*) * static_cast<std::size_t>(choice->choice_count + 1)));
        choice->choices[choice->choice_count++] = piece;
        if (!next)
            break;
        piece = next;
    }
    choice->buttons = static_cast<Widget*>(frameGrow(
        choice->buttons, sizeof(Widget) * static_cast<std::size_t>(choice->choice_count)));
}

void read_field_spec(const char* text, FieldList* list) {
    char *name, *label, *value;
    char* rest = read_label_value(text, &name, &label, &value);
    if (!*name) {
        skipNameless("field", text);
        return;
    }
    int n = 0;
    if (rest)
        std::sscanf(rest, "%d", &n);

    if (itemSeparator(value, ',')) {
        auto* choice = static_cast<ChoiceField*>(std::calloc(1, sizeof(ChoiceField)));
        choice->name = frameCopy(name);
        choice->label = withColon(label);
        split_choices(value, choice);
        if (n < 0 || n >= choice->choice_count) {
            dbFile << "choice default " << n << " of " << name << " is not one of its "
                   << choice->choice_count << " choices; the first is the default" << std::endl;
            n = 0;
        }
        choice->default_index = choice->current_index = n;
        appendEntry(list, FIELD_CHOICE, choice);
    } else {
        auto* entry = static_cast<EntryField*>(ml_malloc(eh_ml_current(), sizeof(EntryField)));
        entry->name = frameCopy(name);
        entry->label = withColon(label);
        entry->default_value = entry->value = frameCopy(value);
        unescapeItemValue(entry->value);
        entry->hidden = n;
        entry->widget = nullptr;
        appendEntry(list, FIELD_TEXT, entry);
    }
}

void read_start_option(const char* text, ToggleList* options) {
    char* name = frameCopy(text);
    char* label = cutAtColon(name);
    char* rest = label ? cutAtColon(label) : nullptr;
    if (!*name) {
        skipNameless("start option", text);
        return;
    }
    int state = 0, sensitive = 0;
    if (rest)
        std::sscanf(rest, "%d:%d", &state, &sensitive);

    options->options = static_cast<ToggleOption*>(frameGrow(
        options->options, sizeof(ToggleOption) * static_cast<std::size_t>(options->count + 1)));
    ToggleOption& option = options->options[options->count++];
    option.name = name;
    option.label = label ? label : frameCopy("");
    option.sensitive = sensitive;
    option.default_state = option.current_state = state;
    option.toggle = nullptr;
}

int read_input(int argc, char** argv) {
    // A fresh scan in the order given: '+' stops at the first argument that is not an option
    // (no permuting), and unknown letters are skipped without a message.
    int savedOpterr = opterr;
    opterr = 0;
    optind = 0;
    int c;
    while ((c = getopt(argc, argv, "+G:L:S:d:f:")) != -1) {
        switch (c) {
        case 'G':
            read_field_spec(optarg, &general);
            break;
        case 'L':
            read_field_spec(optarg, &locations);
            break;
        case 'S':
            read_start_option(optarg, &start_options);
            break;
        case 'f':
            status_file_name = frameCopy(optarg);
            break;
        default: // 'd' and its argument, unknown letters, a missing argument
            break;
        }
    }
    opterr = savedOpterr;
    return 0;
}

std::string fitted_label(const char* label) {
    std::string rest = label ? label : "";
    const std::size_t line = label_line_chars;
    std::string fitted;
    for (int lines = 1; !rest.empty(); ++lines) {
        if (lines > 1)
            fitted += '\n';
        if (rest.size() <= line) {
            fitted += rest;
            break;
        }
        if (lines == label_lines) {
            std::string ending = rest.back() == ':' ? "...:" : "...";
            std::string kept = rest.substr(0, line - ending.size());
            kept.erase(kept.find_last_not_of(' ') + 1);
            fitted += kept + ending;
            break;
        }
        // Break at the last space that keeps the line within bounds; a longer word is broken.
        std::size_t space = rest.rfind(' ', line);
        std::size_t cut = space == std::string::npos || space == 0 ? line : space;
        std::string kept = rest.substr(0, cut);
        kept.erase(kept.find_last_not_of(' ') + 1);
        fitted += kept;
        std::size_t next = rest.find_first_not_of(' ', cut);
        rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    return fitted;
}

namespace {

// text as a menu shows it in at most width characters (at least 5): itself when it fits, else
// its start and its end with "..." between them.
std::string cutTo(const std::string& text, std::size_t width) {
    if (text.size() <= width)
        return text;
    const std::string ellipsis = "...";
    std::size_t head = (width - ellipsis.size()) / 2;
    std::size_t tail = width - ellipsis.size() - head;
    return text.substr(0, head) + ellipsis + text.substr(text.size() - tail);
}

// What fitted_choice keeps of a long choice: its start and its end, "..." between them.
const std::size_t kChoiceHead = (choice_chars - 3) / 2;
const std::size_t kChoiceTail = choice_chars - 3 - kChoiceHead;
// A shown middle part reaches back to the '/' before it, and on to the '/' after it, when
// that is at most this many characters away.
const std::size_t kChoiceContext = 12;

std::size_t commonPrefix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

std::size_t commonSuffix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

// The labels of a group of long choices that fitted_choice shows alike (at least two of them
// differ). All of them share a start of `head` and an end of `tail` characters; each shows
// these two parts as the same text (cut to fitted_choice's start and end with "...", when
// long), with its own middle between them, itself fitted as a menu of its own. The middles
// differ wherever the choices do, so the labels do too.
std::vector<std::string> middlesShown(const std::vector<std::string>& group) {
    std::size_t head = group[0].size(), tail = group[0].size(), shortest = group[0].size();
    for (const std::string& choice : group) {
        head = std::min(head, commonPrefix(group[0], choice));
        tail = std::min(tail, commonSuffix(group[0], choice));
        shortest = std::min(shortest, choice.size());
    }
    // Widen the middle to whole path components nearby.
    const std::string& first = group[0];
    std::size_t slash = first.rfind('/', head == 0 ? 0 : head - 1);
    if (slash != std::string::npos && slash < head && head - (slash + 1) <= kChoiceContext)
        head = slash + 1;
    slash = first.find('/', first.size() - tail);
    if (slash != std::string::npos && slash - (first.size() - tail) <= kChoiceContext)
        tail = first.size() - slash;
    // Where one choice is the start or the end of another the two overlap: the end is kept.
    // The shared end (at least the kept tail of fitted_choice) leaves every middle shorter than
    // its choice, so fitting the middles ends.
    if (head + tail > shortest)
        head = shortest - tail;

    std::vector<std::string> middles;
    for (const std::string& choice : group)
        middles.push_back(choice.substr(head, choice.size() - head - tail));
    std::vector<std::string> shownMiddles = fitted_choices(middles);

    std::vector<std::string> labels;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const std::string& choice = group[i];
        std::string start = head <= kChoiceHead + 3 ? choice.substr(0, head)
                                                    : choice.substr(0, kChoiceHead) + "...";
        std::string end = tail <= kChoiceTail + 3
                              ? choice.substr(choice.size() - tail)
                              : "..." + choice.substr(choice.size() - kChoiceTail);
        labels.push_back(start + shownMiddles[i] + end);
    }
    return labels;
}

} // namespace

std::string fitted_choice(const char* choice) {
    return cutTo(choice ? choice : "", choice_chars);
}

std::vector<std::string> fitted_choices(const std::vector<std::string>& choices) {
    const std::size_t count = choices.size();
    std::vector<std::string> shown;
    for (const std::string& choice : choices)
        shown.push_back(fitted_choice(choice.c_str()));
    // How far each label has come: fitted_choice's (0), with its middle (1), lengthened (2).
    // Every pass moves at least one label on, to its middle or a character nearer to the
    // whole choice, so the passes end; whole choices that differ always look different.
    std::vector<int> stage(count, 0);
    for (;;) {
        // The choices that share the first label shown for two different choices.
        std::vector<std::size_t> alike;
        for (std::size_t i = 0; i < count && alike.empty(); ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                if (shown[j] == shown[i] && choices[j] != choices[i]) {
                    for (std::size_t k = 0; k < count; ++k) {
                        if (shown[k] == shown[i])
                            alike.push_back(k);
                    }
                    break;
                }
            }
        }
        if (alike.empty())
            return shown;

        // Long choices still cut by fitted_choice alone show their middles, when at least two
        // of them differ; otherwise every cut label of them gets a character longer, so it
        // no longer looks like the others (those left whole, and in the end itself whole).
        std::vector<std::size_t> cut;
        std::vector<std::string> group;
        for (std::size_t k : alike) {
            if (stage[k] == 0 && choices[k].size() > static_cast<std::size_t>(choice_chars)) {
                cut.push_back(k);
                group.push_back(choices[k]);
            }
        }
        bool differ = std::any_of(group.begin(), group.end(),
                                  [&](const std::string& c) { return c != group.front(); });
        if (differ) {
            std::vector<std::string> labels = middlesShown(group);
            for (std::size_t i = 0; i < cut.size(); ++i) {
                shown[cut[i]] = labels[i];
                stage[cut[i]] = 1;
            }
        } else {
            for (std::size_t k : alike) {
                shown[k] = cutTo(choices[k], shown[k].size() + 1);
                stage[k] = 2;
            }
        }
    }
}

int longest_line(const char* text) {
    int longest = 0;
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        int length = static_cast<int>(end ? end - line : std::strlen(line));
        longest = std::max(longest, length);
        line = end ? end + 1 : line + length;
    }
    return longest;
}

void measure_labels(int count, const FieldEntry* entries) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].kind != FIELD_TEXT)
            continue;
        const auto* entry = static_cast<const EntryField*>(entries[i].detail);
        label_width = std::max(label_width, longest_line(fitted_label(entry->label).c_str()));
    }
}

int value_column_position() {
    int width = label_width < label_line_chars ? label_width : label_line_chars;
    return static_cast<int>(width * 1.4);
}

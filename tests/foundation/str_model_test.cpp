// str_model_test.cpp: random sequences of changing operations on Str, checked step by step
// against std::string. Sources are often the string itself or a view of it, so the runs
// exercise every aliasing path under the sanitizers.
#include "foundation/Str.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string text(const Str& s) {
    return std::string(s.chars(), size_t(s.length()));
}

// Mirrors gsub: an empty pattern, or a pattern longer than the text, changes nothing. Otherwise
// matches are taken left to right without overlap, and the replacement is not searched again:
// "aaaaa" with "aa" → "b" gives "bba".
std::string modelGsub(std::string s, const std::string& pat, const std::string& repl) {
    if (pat.empty() || s.size() < pat.size())
        return s;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = s.find(pat, from)) != std::string::npos; from = at + pat.size())
        out += s.substr(from, at - from) + repl;
    return out + s.substr(from);
}

class StrModel {
public:
    // A fixed seed makes every run repeat exactly.
    explicit StrModel(unsigned seed) : random(seed) {}

    // p and l range over -1 to n + 1, so views outside the string occur. inRange tells when Str
    // gives a real view; otherwise the view is the empty nil view, it reads as empty and
    // assignments through it change nothing.
    void step() {
        int n = int(model.size());
        int p = pick(-1, n + 1);
        int l = pick(-1, n + 1);
        bool inRange = p >= 0 && l >= 0 && p + l <= n;
        std::string piece = word();
        switch (pick(0, 11)) {
        case 0:
            trace = "s += s";
            s += s;
            model += model;
            break;
        case 1:
            trace = "s += piece";
            s += piece.c_str();
            model += piece;
            break;
        case 2:
            trace = "s += s.at(p, l)";
            s += s.at(p, l);
            model += inRange ? model.substr(size_t(p), size_t(l)) : "";
            break;
        case 3:
            trace = "s.prepend(s.at(p, l))";
            s.prepend(s.at(p, l));
            model = (inRange ? model.substr(size_t(p), size_t(l)) : "") + model;
            break;
        case 4:
            trace = "s.prepend(piece)";
            s.prepend(piece.c_str());
            model = piece + model;
            break;
        case 5:
            trace = "cat(s.at(p, l), piece, s, s)";
            // The model expects the last argument to receive the first three joined together, with
            // s acting as both source and destination.
            cat(s.at(p, l), Str(piece.c_str()), s, s);
            model = (inRange ? model.substr(size_t(p), size_t(l)) : "") + piece + model;
            break;
        case 6:
            trace = "s.at(p, l) = piece";
            s.at(p, l) = piece.c_str();
            // Outside the range the assignment goes to the nil view, so the model stays as it is.
            if (inRange)
                model.replace(size_t(p), size_t(l), piece);
            break;
        case 7: {
            trace = "s.at(p, l) = s.at(0, q)";
            // q is at most n, so s.at(0, q) is always a valid prefix.
            int q = pick(0, n);
            s.at(p, l) = s.at(0, q);
            if (inRange)
                model.replace(size_t(p), size_t(l), model.substr(0, size_t(q)));
            break;
        }
        case 8: {
            // Patterns of up to three letters from a–c, or even empty, match often and also test
            // the empty-pattern rule.
            std::string pat = word(3);
            trace = "s.gsub(" + pat + ", " + piece + ")";
            s.gsub(pat.c_str(), piece.c_str());
            model = modelGsub(model, pat, piece);
            break;
        }
        case 9:
            trace = "s.del(p, l)";
            s.del(p, l);
            // del acts only on a positive length that lies wholly inside the string; any other
            // input leaves it alone.
            if (p >= 0 && l > 0 && p + l <= n)
                model.erase(size_t(p), size_t(l));
            break;
        case 10:
            trace = "s = s.at(p, l)";
            s = s.at(p, l);
            model = inRange ? model.substr(size_t(p), size_t(l)) : "";
            break;
        default:
            trace = "s = s.chars() + p";
            // Assigning from a char pointer reads up to the first NUL, so the model is cut the
            // same way.
            if (p >= 0 && p <= n) {
                s = s.chars() + p;
                model = model.substr(size_t(p));
                model = model.substr(0, model.find('\0'));
            }
            break;
        }
        // Keep the string from growing without bound.
        if (model.size() > 4000) {
            s.del(0, s.length() - 100);
            model.erase(0, model.size() - 100);
        }
    }

    // Besides the content, the length must not exceed the allocation and the text must end with a
    // NUL.
    void check() const {
        ASSERT_EQ(text(s), model) << "after " << trace;
        ASSERT_LE(s.length(), s.allocation()) << "after " << trace;
        ASSERT_EQ(s.chars()[s.length()], '\0') << "after " << trace;
    }

private:
    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    std::string word(int maxLength = 12) {
        std::string w;
        for (int i = pick(0, maxLength); i > 0; --i)
            w += char('a' + pick(0, 2));
        return w;
    }

    std::mt19937 random;
    Str s;
    std::string model;
    std::string trace;
};

} // namespace

TEST(StrModelTest, RandomOperationsAgreeWithStdString) {
    // 40 seeds of 400 steps each; a failed ASSERT only leaves check, so the loop stops here
    // itself.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StrModel m(seed);
        for (int i = 0; i < 400; ++i) {
            m.step();
            m.check();
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

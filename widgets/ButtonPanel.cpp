// widgets/ButtonPanel.cpp: the ButtonPanel widget, the Layout subclass that lays out a dialog
// window: content children stacked from the top, then the separator's slot, then a row of push
// buttons along the bottom. Layout does all the toolkit work; this class measures and places.
#include "widgets/ButtonPanelP.h"

#include <Xm/PushB.h>
#include <Xm/Separator.h>

#include <algorithm>

// ---------------------------------------------------------------- Class Methods

static void Resize(Widget w);
static XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed,
                                      XtWidgetGeometry* preferred);
static Boolean SetValues(Widget old, Widget request, Widget nw, ArgList args, Cardinal* numArgs);

// The class inherits from Layout. The do_layout and preferred_size slots carry this file's two
// functions, and the constraint records are Layout's, with no constraint resources of the panel's
// own.
ButtonPanelClassRec buttonPanelClassRec = {
    {
        /* superclass */ (WidgetClass)&layoutClassRec,
        /* class_name */ (String) "ButtonPanel",
        /* widget_size */ sizeof(ButtonPanelRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ nullptr,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ Resize,
        /* expose */ XtInheritExpose,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ XtInheritAcceptFocus,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ XtInheritGeometryManager,
        /* change_managed */ XtInheritChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(LayoutConstraintRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {
        /* always_install_accelerators */ False,
        /* geo_matrix_create */ nullptr,
        /* focus_moved_proc */ XmInheritFocusMovedProc,
        /* extension */ nullptr,
    },
    {
        /* preferred_size */ ButtonPanelPreferredSize,
        /* do_layout */ ButtonPanelLayout,
        /* extension */ nullptr,
    },
    {
        /* extension */ nullptr,
    },
};

WidgetClass buttonPanelWidgetClass = (WidgetClass)&buttonPanelClassRec;

// ---------------------------------------------------------------- Implementation

namespace {

// The role a child plays in the layout; Other children are neither measured nor placed.
enum class Group { Other, Button, Separator, Content };

// Sums and maxima in pixels over the grouped children, gathered afresh by each measuring pass.
struct Measures {
    int buttonTotalWidth = 0;
    int buttonRowHeight = 0;
    int buttonCount = 0;
    int separatorSlotHeight = 0;
    int contentWidth = 0;
    int contentTotalHeight = 0;
    int contentCount = 0;
};

// Push-button and separator gadgets are content: only widgets go in the row or the slot.
Group groupOf(ButtonPanelWidget panel, Widget child) {
    // The layout's title child and unmanaged children take no space.
    if (child == panel->layout.title || !XtIsManaged(child))
        return Group::Other;
    // XtIsSubclass tests widget classes, so push-button and separator gadgets fall through to
    // Content.
    if (XtIsSubclass(child, xmPushButtonWidgetClass))
        return Group::Button;
    if (XtIsSubclass(child, xmSeparatorWidgetClass))
        return Group::Separator;
    return Group::Content;
}

// Walks every child once in child order. Both the preferred size and the layout call this, so they
// measure the same children.
Measures ButtonPanelMeasureChildren(ButtonPanelWidget panel) {
    Measures m;
    for (Cardinal i = 0; i < panel->composite.num_children; ++i) {
        Widget child = panel->composite.children[i];
        switch (groupOf(panel, child)) {
        case Group::Button:
            m.buttonTotalWidth += LayoutChildWidth(child);
            m.buttonRowHeight = std::max(m.buttonRowHeight, LayoutChildHeight(child));
            ++m.buttonCount;
            break;
        case Group::Separator:
            // With several separators the last one counts.
            m.separatorSlotHeight = LayoutChildHeight(child) + 10;
            break;
        case Group::Content:
            m.contentWidth = std::max(m.contentWidth, LayoutChildWidth(child));
            m.contentTotalHeight += LayoutChildHeight(child);
            ++m.contentCount;
            break;
        case Group::Other:
            break;
        }
    }
    return m;
}

Dimension toDimension(int value) {
    // Clamps to the 0..65535 range of Dimension, so a negative or oversized total does not wrap.
    return static_cast<Dimension>(std::clamp(value, 0, 0xffff));
}

} // namespace

void ButtonPanelPreferredSize(Widget w, Dimension* width, Dimension* height) {
    ButtonPanelWidget panel = (ButtonPanelWidget)w;
    // The width is the wider of the content column and the button row with no gaps between
    // buttons. The height stacks the button row, the content and the separator slot.
    Measures m = ButtonPanelMeasureChildren(panel);
    *width = toDimension(panel->layout.leftInset + panel->layout.rightInset +
                         std::max(m.contentWidth, m.buttonTotalWidth));
    *height = toDimension(m.buttonRowHeight + m.contentTotalHeight + m.separatorSlotHeight +
                          panel->layout.topInset + panel->layout.bottomInset);
}

void ButtonPanelLayout(Widget w, Dimension width, Dimension height) {
    ButtonPanelWidget panel = (ButtonPanelWidget)w;
    const LayoutPart& lp = panel->layout;
    Measures m = ButtonPanelMeasureChildren(panel);
    // Both spares are negative when the panel is smaller than preferred; the content shares then
    // take height away from content children.
    int horizontalSpare = (int)width - m.buttonTotalWidth - lp.leftInset - lp.rightInset;
    int verticalSpare = (int)height - m.buttonRowHeight - m.contentTotalHeight -
                        m.separatorSlotHeight - lp.topInset - lp.bottomInset;
    int x = lp.leftInset;
    // x and y advance along the button row and down the content column separately, since buttons
    // and content may be interleaved among the children.
    int y = lp.topInset;
    int buttonsLeft = m.buttonCount;
    int contentLeft = m.contentCount;
    // The inner width between the left and right insets, to which content and separator are
    // stretched.
    int innerWidth = (int)width - lp.leftInset - lp.rightInset;

    for (Cardinal i = 0; i < panel->composite.num_children; ++i) {
        Widget child = panel->composite.children[i];
        LayoutConstraintPart* c = LayoutConstraint(child);
        switch (groupOf(panel, child)) {
        case Group::Button: {
            // The remaining spare is divided by the buttons left plus one, which spreads it evenly
            // over the gaps before, between and after the buttons. With 40 spare and 3 buttons the
            // gaps are 10, 10 and 10, and the last 10 stays right of the row.
            int gap = horizontalSpare / (buttonsLeft + 1);
            c->x = x + gap;
            // The row sits flush on the bottom inset, with each button centred in the row height:
            // a 24-pixel button in a 30-pixel row is placed 3 pixels down.
            c->y = (int)height - lp.bottomInset - m.buttonRowHeight +
                   (m.buttonRowHeight - LayoutChildHeight(child)) / 2;
            x += LayoutChildWidth(child) + gap;
            horizontalSpare -= gap;
            --buttonsLeft;
            break;
        }
        case Group::Separator:
            c->x = lp.leftInset;
            // The separator is centred in its slot and stretched to the inner width, and y then
            // advances by the whole slot.
            c->y = y + (m.separatorSlotHeight - LayoutChildHeight(child)) / 2;
            c->width = innerWidth - 2 * c->borderWidth;
            y += m.separatorSlotHeight;
            break;
        case Group::Content: {
            // Each content child gets the remaining spare divided by the children left, so the
            // last one takes the remainder: 10 spare over 3 children gives 3, 3 and 4.
            int share = verticalSpare / contentLeft;
            int childHeight = LayoutChildHeight(child);
            c->x = lp.leftInset;
            c->y = y;
            c->width = innerWidth - 2 * c->borderWidth;
            // The width and height stored in the constraint record exclude the border on both
            // sides. The child's outer size therefore fills the inner width and its own height
            // plus share.
            c->height = childHeight + share - 2 * c->borderWidth;
            y += childHeight + share;
            verticalSpare -= share;
            --contentLeft;
            break;
        }
        case Group::Other:
            break;
        }
    }
}

// ---------------------------------------------------------------- Class Methods

static void Resize(Widget w) {
    // Calls Layout's resize directly; this class adds nothing to it.
    layoutClassRec.core_class.resize(w);
}

static XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* proposed,
                                      XtWidgetGeometry* preferred) {
    // Layout's query_geometry gives the answer unchanged.
    return layoutClassRec.core_class.query_geometry(w, proposed, preferred);
}

// The panel has no resources of its own that could change, so no redisplay is asked for.
static Boolean SetValues(Widget, Widget, Widget, ArgList, Cardinal*) {
    return False;
}

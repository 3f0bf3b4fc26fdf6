/*
 * Turns a dialog table into GTK widgets laid out on the table's fixed grid. The units come first:
 * measureDialogUnits reads the font, and fitDialogUnits widens the result for long captions.
 * buildDialogControls then makes the widgets, works out a pixel rectangle for each and stores it
 * on the widget, where the layout callbacks read it whenever GTK measures or allocates the dialog.
 * textReach serves both the fitting and the placing, so a caption is measured against the same
 * room it is later given.
 */
#include "ui/gtk/gtk_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/gtk/gtk_icons.h"
#include "ui/main_window_table.h"

namespace zarn::ui::gtk {

namespace {

// The alphabet the dialog manager averages the width of.
constexpr std::string_view kAverageText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Widgets keep their text inside the sizes of the tables: the theme's generous padding
// and minimum heights are for free layouts, not for a dialog template's grid.
constexpr std::string_view kDialogCss = R"css(
.zarn-dialog entry { min-height: 0; padding-top: 0; padding-bottom: 0; }
.zarn-dialog button { min-height: 0; min-width: 0; padding: 0 6px; }
.zarn-dialog checkbutton { min-height: 0; padding: 0; }
.zarn-dialog checkbutton > check, .zarn-dialog checkbutton > radio { margin: 0 4px 0 0; }
.zarn-dialog dropdown > button { padding-top: 0; padding-bottom: 0; }
.zarn-dialog scale { min-height: 0; padding: 0 6px; }
.zarn-dialog progressbar > trough, .zarn-dialog progressbar > trough > progress { min-height: 0; }
.zarn-dialog frame > label { margin: 0 2px; }
.zarn-dialog .zarn-percent { font-size: smaller; }
.zarn-dialog .zarn-updown button { padding: 0; min-width: 0; min-height: 0; }
.zarn-dialog .zarn-updown button image { -gtk-icon-size: 8px; }
.zarn-dialog .zarn-divider { background-color: #000000; }
.zarn-dialog .zarn-notice-line { background: none; border: none; box-shadow: none; outline: none; }
)css";

// Multiplies before dividing and rounds to the nearest pixel, halves away from zero: 5 units
// across at a character width of 6 give 5 * 6 / 4 = 7.5, so 8.
int muldiv(int value, double numerator, int denominator) {
    return static_cast<int>(std::lround(value * numerator / denominator));
}

bool isEdit(const Control& control) {
    return control.kind == ControlKind::Edit;
}

// Returns the widget to place and sets inner to the one that holds the text. They differ for a
// multi-line edit, where the text view sits inside a scrolled window, and are the same entry
// otherwise.
GtkWidget* makeEdit(const Control& control, GtkWidget*& inner) {
    const std::uint32_t s = control.style;
    if ((s & kStyleMultiLine) != 0) {
        GtkWidget* view = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view), (s & kStyleReadOnly) == 0);
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 3);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 3);
        GtkWidget* scrolled = gtk_scrolled_window_new();
        gtk_scrolled_window_set_policy(
            GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
            (s & kStyleVScroll) != 0 ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
        gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scrolled), (s & kStyleBorder) != 0);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
        inner = view;
        return scrolled;
    }
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(entry), (s & kStyleReadOnly) == 0);
    if ((s & kStyleNoBorder) != 0) {
        gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
        gtk_widget_add_css_class(entry, "zarn-notice-line");
    }
    // Should both bits be set, right alignment wins here because it is tested last; makeLabel
    // tests them the other way round, so there centring wins.
    float alignment = 0;
    if ((s & kStyleCentred) != 0) alignment = 0.5f;
    if ((s & kStyleRightAligned) != 0) alignment = 1;
    gtk_editable_set_alignment(GTK_EDITABLE(entry), alignment);
    if ((s & kStyleDigitsOnly) != 0) {
        gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_DIGITS);
    }
    // A read-only line longer than its place stays focusable, so that a click into it
    // lets the user scroll to its end; Tab passes it by (it is no tab stop).
    inner = entry;
    return entry;
}

GtkWidget* makeLabel(const Control& control, const DialogUnits& units) {
    const std::string text(control.caption);
    GtkWidget* label = gtk_label_new(text.c_str());
    float alignment = 0;
    if ((control.style & kStyleRightAligned) != 0) alignment = 1;
    if ((control.style & kStyleCentred) != 0) alignment = 0.5f;
    gtk_label_set_xalign(GTK_LABEL(label), alignment);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    // A text of several lines' height wraps at words, as a static control does; one of a
    // single line is cut with an ellipsis instead of pushing past its place.
    // The place of the table sets the width; the text alone must not widen the dialog,
    // nor, wrapped narrower than its place, make it taller.
    gtk_label_set_width_chars(GTK_LABEL(label), 1);
    // At a character height of 13 the limit is 26 pixels: a box 18 units high comes to 29 and
    // wraps, one of 10 units comes to 16 and is cut.
    if (units.y(control.height) >= 2 * static_cast<int>(units.characterHeight)) {
        gtk_label_set_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        // An estimate of how many average characters fit across: 150 units at a width of 6 are 225
        // pixels, so 37 characters. The lower bound of 1.0 keeps the divisor away from zero.
        const double characters = units.x(control.width) / std::max(units.characterWidth, 1.0);
        gtk_label_set_max_width_chars(GTK_LABEL(label), std::max(1, static_cast<int>(characters)));
    } else {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    }
    return label;
}

// Builds the two stacked arrows and records them in built, so that they can be reached later
// without searching the box. Both expand vertically and so share the height they are given.
GtkWidget* makeUpDown(BuiltControl& built) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(box, "zarn-updown");
    gtk_widget_add_css_class(box, "linked");
    built.up = gtk_button_new_from_icon_name("pan-up-symbolic");
    built.down = gtk_button_new_from_icon_name("pan-down-symbolic");
    for (GtkWidget* arrow : {built.up, built.down}) {
        gtk_widget_set_vexpand(arrow, TRUE);
        // The arrows take no keyboard focus, so a click on one leaves the focus where it was.
        gtk_widget_set_focusable(arrow, FALSE);
        gtk_box_append(GTK_BOX(box), arrow);
    }
    built.low = 0;
    built.high = 100;
    return box;
}

// Makes the widget for one control and returns the outermost one, which is what gets placed. Kinds
// whose working part lies deeper set built.inner themselves; for the others it stays null and
// buildDialogControls fills it in.
GtkWidget* makeWidget(BuiltControl& built, const DialogUnits& units) {
    const Control& control = *built.control;
    const std::string caption(control.caption);
    switch (control.kind) {
        case ControlKind::Edit:
            return makeEdit(control, built.inner);
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            GtkWidget* button = gtk_button_new_with_label(caption.c_str());
            if (control.kind == ControlKind::DefaultPushButton) {
                gtk_widget_add_css_class(button, "suggested-action");
            }
            return button;
        }
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
            return gtk_check_button_new_with_label(caption.c_str());
        case ControlKind::DropDownList: {
            // The list starts with an empty string model, as the table holds no entries for it.
            // The drop-down takes over the reference to the model.
            GtkWidget* list =
                gtk_drop_down_new(G_LIST_MODEL(gtk_string_list_new(nullptr)), nullptr);
            return list;
        }
        case ControlKind::UpDown:
            return makeUpDown(built);
        case ControlKind::Trackbar: {
            // The range matches the starting low and high of BuiltControl, and zero round digits
            // keep the value a whole number.
            GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
            gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
            gtk_range_set_round_digits(GTK_RANGE(scale), 0);
            return scale;
        }
        case ControlKind::ProgressBar: {
            // The bar fills its whole box, not the theme's thin line, with the share done
            // written over it.
            GtkWidget* bar = gtk_progress_bar_new();
            gtk_widget_set_valign(bar, GTK_ALIGN_FILL);
            // The trough stays 4 pixels short of the box but at least 4 high: 14 units at a
            // character height of 13 are 23 pixels, which leaves 19.
            const int height = std::max(units.y(control.height) - 4, 4);
            if (GtkWidget* trough = gtk_widget_get_first_child(bar)) {
                gtk_widget_set_size_request(trough, -1, height);
                if (GtkWidget* progress = gtk_widget_get_first_child(trough))
                    gtk_widget_set_size_request(progress, -1, height);
            }
            GtkWidget* percent = gtk_label_new("0 %");
            gtk_widget_add_css_class(percent, "zarn-percent");
            // The label lies over the bar, so it lets pointer events through to what is beneath.
            gtk_widget_set_can_target(percent, FALSE);
            // The bar keeps a plain pointer without a reference; the label lives as long as the
            // overlay that holds both. Since inner is the bar, code that holds the built control
            // finds the label through this key.
            g_object_set_data(G_OBJECT(bar), kProgressPercentKey, percent);
            GtkWidget* overlay = gtk_overlay_new();
            gtk_overlay_set_child(GTK_OVERLAY(overlay), bar);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), percent);
            built.inner = bar;
            return overlay;
        }
        case ControlKind::StaticText:
            return makeLabel(control, units);
        case ControlKind::GroupBox: {
            GtkWidget* frame = gtk_frame_new(caption.empty() ? nullptr : caption.c_str());
            gtk_widget_set_can_target(frame, FALSE);
            return frame;
        }
        case ControlKind::Icon: {
            // The image stays empty until buildDialogControls has put it into the dialog and draws
            // the icon at the dialog's scale.
            GtkWidget* image = gtk_image_new();
            return image;
        }
        case ControlKind::BlackRectangle: {
            GtkWidget* rectangle = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_widget_add_css_class(rectangle, "zarn-divider");
            return rectangle;
        }
    }
    // Reached only with a value outside the enumeration, as every kind returns above; an empty
    // label keeps the result from being null.
    return gtk_label_new(nullptr);
}

// Where the control goes, in pixels. An up-down that attaches itself takes the right end
// of its buddy, which gives up that much of its width, as the common control does.
struct Place {
    int x, y, width, height;
};

// Converts one control's rectangle to pixels. The width is that of textReach, not the table's own,
// so a short label really gets the free room that fitDialogUnits counted on. Up-downs are still
// unattached here; buildDialogControls moves them afterwards.
Place placeOf(const DialogTable& table, const Control& control, const DialogUnits& units) {
    Place place{units.x(control.x), units.y(control.y), units.x(textReach(table, control)),
                units.y(control.height)};
    // A drop-down list's height in a template is that of its open list.
    if (control.kind == ControlKind::DropDownList) place.height = units.y(14);
    // A border a quarter of a unit wide still shows.
    if (control.kind == ControlKind::BlackRectangle) place.width = std::max(place.width, 1);
    return place;
}

// Both keys lead to a Place owned by the widget that carries it: a child's rectangle under the
// first, the dialog's size under the second, where x and y are zero and go unread.
constexpr const char* kPlaceKey = "zarn-place";
constexpr const char* kSizeKey = "zarn-dialog-size";

// The dialog is exactly the size of its table and every control exactly the size of its
// place: the natural sizes of the widgets (a long path in an entry, a caption) neither
// widen the dialog nor push a control over its neighbour, as in a dialog template.
void measureDialog(GtkWidget* dialog, GtkOrientation orientation, int, int* minimum, int* natural,
                   int* minimumBaseline, int* naturalBaseline) {
    // Minimum and natural size are the same number, which is what makes the dialog's size fixed.
    // Without a stored size the answer is 0, and -1 tells GTK that there is no baseline.
    const auto* size = static_cast<const Place*>(g_object_get_data(G_OBJECT(dialog), kSizeKey));
    const int length = size == nullptr                             ? 0
                       : orientation == GTK_ORIENTATION_HORIZONTAL ? size->width
                                                                   : size->height;
    *minimum = length;
    *natural = length;
    *minimumBaseline = -1;
    *naturalBaseline = -1;
}

void allocateDialog(GtkWidget* dialog, int, int, int) {
    for (GtkWidget* child = gtk_widget_get_first_child(dialog); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        // A popover has a surface of its own and takes no place in the grid, but GTK expects the
        // parent's allocation to present it.
        if (GTK_IS_POPOVER(child)) {
            gtk_popover_present(GTK_POPOVER(child));
            continue;
        }
        const auto* place =
            static_cast<const Place*>(g_object_get_data(G_OBJECT(child), kPlaceKey));
        // A child without a stored place gets no allocation, and neither does a hidden one.
        if (place == nullptr || !gtk_widget_get_visible(child)) continue;
        // Measured first, as GTK wants every widget to be before it is given a size.
        int ignored = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, &ignored, nullptr,
                           nullptr);
        // The height is asked for at the width the child is about to get, since wrapped text needs
        // more height the narrower it is. The answers are dropped because the table decides the
        // size.
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, place->width, &ignored, &ignored,
                           nullptr, nullptr);
        const GtkAllocation area{place->x, place->y, place->width, place->height};
        gtk_widget_size_allocate(child, &area, -1);
    }
}

// GLib calls this when the widget goes away or the data under the key is replaced. It must match
// the type created with new for both keys.
void deletePlace(gpointer place) {
    delete static_cast<Place*>(place);
}

}  // namespace

// Four units make one character width, so a table 200 units wide is 300 pixels at a width of 6.
int DialogUnits::x(int units) const {
    return muldiv(units, characterWidth, 4);
}

// Eight units make one character height: 124 units at a height of 13 are 201.5, rounded to 202
// pixels.
int DialogUnits::y(int units) const {
    return muldiv(units, characterHeight, 8);
}

// Lays out the 52 letters in the widget's own font and takes the average width and the line
// height. If the layout reports no size, the defaults of DialogUnits stay in force.
DialogUnits measureDialogUnits(GtkWidget* widget) {
    const std::string text(kAverageText);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text.c_str());
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    DialogUnits units;
    // Rounded as the dialog manager rounds: (width / 26 + 1) / 2.
    if (width > 0) units.characterWidth = std::floor((width / 26.0 + 1) / 2);
    if (height > 0) units.characterHeight = height;
    return units;
}

namespace {

// Edges that merely touch do not count: a control at y 8 with height 10 does not overlap one that
// starts at y 18.
bool overlapsVertically(const Control& a, const Control& b) {
    return a.y < b.y + b.height && b.y < a.y + a.height;
}

// Shared edges still count as inside, unlike in overlapsVertically.
bool inside(const Control& inner, const Control& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// 16 units are two character heights, the same limit at which makeLabel starts to wrap, so a text
// that may wrap is not treated as a single line.
bool singleLine(const Control& control) {
    return control.height < 16;
}

// What a control's widget needs beside its text, in pixels: a check box's mark, a
// button's padding, a frame's margins.
int chrome(ControlKind kind, const DialogUnits& units) {
    switch (kind) {
        case ControlKind::AutoCheckBox:
        case ControlKind::AutoRadioButton:
            return static_cast<int>(units.characterHeight) + 8;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            return 14;
        case ControlKind::GroupBox:
            return 16;
        default:
            return 0;
    }
}

}  // namespace

// Starts from the dialog's right edge less 4 units and lowers that limit for what stands in the
// way; the result is never below the control's own width. In the about dialog the version text
// starts at 38 and is 150 wide: the edge allows 196, the group box around it 3 + 194 - 3 = 194, so
// it may reach 156 units. Hidden controls count as obstacles too.
int textReach(const DialogTable& table, const Control& control) {
    const bool grows = (control.kind == ControlKind::StaticText || isCheckable(control.kind)) &&
                       singleLine(control) &&
                       (control.style & (kStyleRightAligned | kStyleCentred)) == 0;
    if (!grows) return control.width;
    const int right = control.x + control.width;
    int limit = table.width - 4;
    for (const Control& other : table.controls) {
        if (&other == &control) continue;
        // A group box limits only the controls inside it, to 3 units before its right edge; any
        // other group box is passed over.
        if (other.kind == ControlKind::GroupBox) {
            if (inside(control, other)) limit = std::min(limit, other.x + other.width - 3);
            continue;
        }
        // Only a control on the same rows that begins at or beyond this one's right edge is a
        // limit; a gap of 2 units is kept before it.
        if (overlapsVertically(control, other) && other.x >= right) {
            limit = std::min(limit, other.x - 2);
        }
    }
    return std::max<int>(control.width, limit - control.x);
}

// Finds the smallest character width at which the captions fit, starting from the font's own, so
// the result is never narrower than the font asks for. The character height stays as measured,
// which means that a table can grow in width but not in height.
DialogUnits fitDialogUnits(const DialogTable& table, GtkWidget* widget) {
    DialogUnits units = measureDialogUnits(widget);
    double needed = units.characterWidth;
    for (const Control& control : table.controls) {
        // Skipping controls without a width also keeps the division by reach below from meeting
        // zero, because textReach returns at least the control's width.
        if (control.caption.empty() || control.width <= 0) continue;
        const ControlKind kind = control.kind;
        // Taller texts are left out, since they wrap instead of needing their whole length on one
        // line.
        const bool label = kind == ControlKind::StaticText && singleLine(control);
        if (!label && !isCheckable(kind) && kind != ControlKind::PushButton &&
            kind != ControlKind::DefaultPushButton && kind != ControlKind::GroupBox) {
            continue;
        }
        const std::string text(control.caption);
        PangoLayout* layout = gtk_widget_create_pango_layout(widget, text.c_str());
        int width = 0;
        pango_layout_get_pixel_size(layout, &width, nullptr);
        g_object_unref(layout);
        const double reach = textReach(table, control);
        // This is DialogUnits::x solved for the character width: a label of 260 pixels with a
        // reach of 156 units needs 260 * 4 / 156, about 6.67.
        needed = std::max(needed, (width + chrome(kind, units)) * 4.0 / reach);
    }
    // A caption far too long for its place is the table's fault, not the font's: the
    // layout stays near its own proportions and the caption is cut.
    units.characterWidth = std::min(needed, units.characterWidth * 1.4);
    return units;
}

bool isCheckable(ControlKind kind) {
    return kind == ControlKind::AutoCheckBox || kind == ControlKind::AutoRadioButton;
}

bool isRadioButton(const Control& control) {
    return control.kind == ControlKind::AutoRadioButton;
}

// Works in passes over lists that share the table's indices: make the widgets, compute the places,
// attach the up-downs, add everything to the dialog, draw the icons. The entries of built point
// into the table's controls, so those must outlive them.
GtkWidget* buildDialogControls(const DialogTable& table, const DialogUnits& units,
                               std::vector<BuiltControl>& built) {
    GtkWidget* dialog = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_layout_manager(dialog,
                                  gtk_custom_layout_new(nullptr, measureDialog, allocateDialog));
    gtk_widget_add_css_class(dialog, "zarn-dialog");
    g_object_set_data_full(G_OBJECT(dialog), kSizeKey,
                           new Place{0, 0, units.x(table.width), units.y(table.height)},
                           deletePlace);
    built.clear();
    built.reserve(table.controls.size());
    GtkWidget* groupLeader = nullptr;
    for (const Control& control : table.controls) {
        BuiltControl entry;
        entry.control = &control;
        entry.placed = makeWidget(entry, units);
        if (entry.inner == nullptr) entry.inner = entry.placed;
        if (isRadioButton(control)) {
            // A radio button with the group bit, or one that finds no open group, becomes the
            // leader that later ones join. Any other control with the bit closes the group, so the
            // next radio button leads a new one; controls without it leave the group open.
            if ((control.style & kStyleGroupStart) != 0 || groupLeader == nullptr) {
                groupLeader = entry.inner;
            } else {
                gtk_check_button_set_group(GTK_CHECK_BUTTON(entry.inner),
                                           GTK_CHECK_BUTTON(groupLeader));
            }
        } else if ((control.style & kStyleGroupStart) != 0) {
            groupLeader = nullptr;
        }
        // State is set on the placed widget, so that it covers the whole control, such as an
        // overlay and the bar within it.
        gtk_widget_set_sensitive(entry.placed, control.enabled);
        gtk_widget_set_visible(entry.placed, control.visible);
        built.push_back(entry);
    }

    // Up-downs sit at the right end of their buddies.
    std::vector<Place> places;
    for (const Control& control : table.controls)
        places.push_back(placeOf(table, control, units));
    // Starts at 1 because an up-down attaches to the control before it. The places were all
    // computed first, as this step changes two of them at once.
    for (std::size_t i = 1; i < table.controls.size(); ++i) {
        const Control& control = table.controls[i];
        if (control.kind != ControlKind::UpDown || (control.style & kStyleAttachRight) == 0)
            continue;
        Place& buddy = places[i - 1];
        Place& arrows = places[i];
        // The arrows are at least one character height wide, and the buddy shrinks by that much:
        // with a buddy of 60 pixels and arrows of 15, the buddy keeps 45 and the arrows start
        // right after it. The buddy always keeps at least 1 pixel.
        arrows.width = std::max(arrows.width, static_cast<int>(units.characterHeight));
        buddy.width = std::max(buddy.width - arrows.width, 1);
        arrows.x = buddy.x + buddy.width;
        arrows.y = buddy.y;
        arrows.height = buddy.height;
    }

    auto put = [&](std::size_t i) {
        const Place& place = places[i];
        // The widget gets its own copy, because the local list ends with this function while
        // allocateDialog reads the place for as long as the dialog lives.
        g_object_set_data_full(G_OBJECT(built[i].placed), kPlaceKey, new Place(place), deletePlace);
        gtk_box_append(GTK_BOX(dialog), built[i].placed);
    };
    // Later children are drawn over earlier ones, so the group boxes are added in a pass of their
    // own. The order of built does not change and still matches the table.
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (built[i].control->kind == ControlKind::GroupBox) put(i);
    }
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (built[i].control->kind != ControlKind::GroupBox) put(i);
    }
    for (BuiltControl& control : built) {
        if (control.control->kind == ControlKind::Icon) {
            // The smaller side keeps the icon square within its place: 21 by 20 units at the
            // default character size are 32 by 33 pixels, so 32.
            const int size =
                std::min(units.x(control.control->width), units.y(control.control->height));
            const int scale = gtk_widget_get_scale_factor(dialog);
            if (GdkPaintable* icon = programIcon(control.control->iconId, size, scale)) {
                gtk_image_set_from_paintable(GTK_IMAGE(control.inner), icon);
                gtk_image_set_pixel_size(GTK_IMAGE(control.inner), size);
                // The image holds its own reference by now, so the one from programIcon is given
                // back. When no icon could be drawn, the image simply stays empty.
                g_object_unref(icon);
            }
        }
    }
    (void)isEdit;
    return dialog;
}

// Renders the icon's SVG drawing into a texture; the caller owns the returned reference. An
// unknown drawing, a size of zero or less, a missing SVG loader or a failed decode all give null.
GdkPaintable* programIcon(int iconId, int pixels, int scale) {
    const std::string_view drawing = iconDrawing(iconId);
    if (drawing.empty() || pixels <= 0) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (loader == nullptr) return nullptr;
    // Drawn in device pixels so that it stays sharp on a scaled display: 32 pixels at scale 2 are
    // rendered as 64.
    const int size = pixels * std::max(scale, 1);
    gdk_pixbuf_loader_set_size(loader, size, size);
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(drawing.data()),
                                drawing.size(), nullptr) != FALSE;
    // Closing tells the loader that the data is complete; it happens even after a failed write,
    // and the picture is used only if both steps succeeded.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
    GdkPaintable* paintable = nullptr;
    if (written && closed) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // The pixbuf belongs to the loader, so the texture has to be made before the loader is
            // released.
            paintable = GDK_PAINTABLE(gdk_texture_new_for_pixbuf(pixbuf));
        }
    }
    g_object_unref(loader);
    return paintable;
}

// The provider stored on the display doubles as the mark that the style is already there, so
// repeated calls do nothing. Without a display nothing is marked, and a later call can still
// install it.
void installDialogStyle() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || g_object_get_data(G_OBJECT(display), "zarn-style") != nullptr) {
        return;
    }
    GtkCssProvider* provider = gtk_css_provider_new();
    const std::string css(kDialogCss);
    gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Hands this function's reference to the display, which releases it when the data is cleared.
    g_object_set_data_full(G_OBJECT(display), "zarn-style", provider, g_object_unref);
}

}  // namespace zarn::ui::gtk

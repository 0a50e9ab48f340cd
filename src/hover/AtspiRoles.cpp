/*
 * Translates AT-SPI role numbers into the AX role and subrole names that the hover logic compares
 * against. A fixed table is searched from top to bottom and the first match is returned; a role
 * without a row becomes "AXUnknown". Several AT-SPI roles share one name, so the translation
 * cannot be reversed. The table is constant and each result is a fresh pair of strings, so lookups
 * need no lock.
 */
#include "hover/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// One line of the table. Both names are plain ASCII literals and neither may be null; an empty sub
// means the role has no finer kind. The subrole is what keeps roles with a shared name apart: a
// password field and an ordinary entry are both "AXTextField", but only the former adds
// "AXSecureTextField".
struct Row
{
    AtspiRole atspi;
    const char *role;
    const char *sub;
};

// Web content first; the rest keeps the usual names so that nothing else in a
// browser window looks like media.
constexpr std::array rows{
    Row{ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea", ""},
    Row{ATSPI_ROLE_DOCUMENT_FRAME, "AXWebArea", ""},
    Row{ATSPI_ROLE_IMAGE, "AXImage", ""},
    Row{ATSPI_ROLE_IMAGE_MAP, "AXImage", ""},
    Row{ATSPI_ROLE_ICON, "AXImage", ""},
    Row{ATSPI_ROLE_LINK, "AXLink", ""},
    Row{ATSPI_ROLE_VIDEO, "AXVideo", ""},
    Row{ATSPI_ROLE_AUDIO, "AXMedia", ""},
    Row{ATSPI_ROLE_ENTRY, "AXTextField", ""},
    Row{ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField"},
    Row{ATSPI_ROLE_TEXT, "AXTextField", ""},
    Row{ATSPI_ROLE_AUTOCOMPLETE, "AXTextField", ""},
    Row{ATSPI_ROLE_COMBO_BOX, "AXComboBox", ""},
    Row{ATSPI_ROLE_DIALOG, "AXGroup", "AXApplicationDialog"},
    Row{ATSPI_ROLE_FILE_CHOOSER, "AXGroup", "AXApplicationDialog"},
    Row{ATSPI_ROLE_ALERT, "AXGroup", "AXApplicationAlertDialog"},
    Row{ATSPI_ROLE_NOTIFICATION, "AXGroup", "AXApplicationAlert"},
    Row{ATSPI_ROLE_APPLICATION, "AXApplication", ""},
    Row{ATSPI_ROLE_FRAME, "AXWindow", ""},
    Row{ATSPI_ROLE_WINDOW, "AXWindow", ""},
    Row{ATSPI_ROLE_PUSH_BUTTON, "AXButton", ""},
    Row{ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton", ""},
    Row{ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle"},
    Row{ATSPI_ROLE_CHECK_BOX, "AXCheckBox", ""},
    Row{ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton", ""},
    Row{ATSPI_ROLE_STATIC, "AXStaticText", ""},
    Row{ATSPI_ROLE_LABEL, "AXStaticText", ""},
    Row{ATSPI_ROLE_HEADING, "AXHeading", ""},
    Row{ATSPI_ROLE_SECTION, "AXGroup", ""},
    Row{ATSPI_ROLE_PANEL, "AXGroup", ""},
    Row{ATSPI_ROLE_PARAGRAPH, "AXGroup", ""},
    Row{ATSPI_ROLE_FORM, "AXGroup", ""},
    Row{ATSPI_ROLE_ARTICLE, "AXGroup", "AXDocumentArticle"},
    Row{ATSPI_ROLE_LANDMARK, "AXGroup", "AXLandmarkRegion"},
    Row{ATSPI_ROLE_BLOCK_QUOTE, "AXGroup", ""},
    Row{ATSPI_ROLE_GROUPING, "AXGroup", ""},
    Row{ATSPI_ROLE_FILLER, "AXGroup", ""},
    Row{ATSPI_ROLE_HEADER, "AXGroup", ""},
    Row{ATSPI_ROLE_FOOTER, "AXGroup", ""},
    Row{ATSPI_ROLE_CANVAS, "AXGroup", ""},
    Row{ATSPI_ROLE_EMBEDDED, "AXGroup", ""},
    Row{ATSPI_ROLE_INTERNAL_FRAME, "AXGroup", ""},
    Row{ATSPI_ROLE_STATUS_BAR, "AXGroup", ""},
    Row{ATSPI_ROLE_INFO_BAR, "AXGroup", ""},
    Row{ATSPI_ROLE_LIST, "AXList", ""},
    Row{ATSPI_ROLE_LIST_BOX, "AXList", ""},
    Row{ATSPI_ROLE_DESCRIPTION_LIST, "AXList", ""},
    Row{ATSPI_ROLE_LIST_ITEM, "AXGroup", ""},
    Row{ATSPI_ROLE_TABLE, "AXTable", ""},
    Row{ATSPI_ROLE_TREE_TABLE, "AXTable", ""},
    Row{ATSPI_ROLE_TABLE_ROW, "AXRow", ""},
    Row{ATSPI_ROLE_TABLE_CELL, "AXCell", ""},
    Row{ATSPI_ROLE_COLUMN_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_ROW_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_TREE, "AXOutline", ""},
    Row{ATSPI_ROLE_TREE_ITEM, "AXRow", "AXOutlineRow"},
    Row{ATSPI_ROLE_MENU, "AXMenu", ""},
    Row{ATSPI_ROLE_POPUP_MENU, "AXMenu", ""},
    Row{ATSPI_ROLE_MENU_BAR, "AXMenuBar", ""},
    Row{ATSPI_ROLE_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_TOOL_BAR, "AXToolbar", ""},
    Row{ATSPI_ROLE_TOOL_TIP, "AXGroup", ""},
    Row{ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", ""},
    Row{ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton"},
    Row{ATSPI_ROLE_SCROLL_BAR, "AXScrollBar", ""},
    Row{ATSPI_ROLE_SCROLL_PANE, "AXScrollArea", ""},
    Row{ATSPI_ROLE_VIEWPORT, "AXScrollArea", ""},
    Row{ATSPI_ROLE_SLIDER, "AXSlider", ""},
    Row{ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor", ""},
    Row{ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator", ""},
    Row{ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator", ""},
    Row{ATSPI_ROLE_SEPARATOR, "AXSplitter", ""},
    Row{ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup", ""},
};

} // namespace

// Takes the number as it came off the bus, so any value is allowed, including roles newer than the
// table. For example, ATSPI_ROLE_ICON gives "AXImage" with an empty subrole, just as
// ATSPI_ROLE_IMAGE does.
AtspiRoles::Names AtspiRoles::of(quint32 atspiRole)
{
    for (const Row &row : rows) {
        // The enum is converted to a number, not the reverse, so an unknown number never has to
        // pass as an AtspiRole. Because the first match wins, a second row for the same role would
        // have no effect.
        if (quint32(row.atspi) == atspiRole)
            return {QString::fromLatin1(row.role), QString::fromLatin1(row.sub)};
    }
    // The subrole is a null string here but an empty one for table rows without a subrole;
    // isEmpty() is true for both, isNull() only for this one.
    return {u"AXUnknown"_s, QString()};
}

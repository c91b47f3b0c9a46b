// The window's dialogs and pickers, and the sheet of an autocomplete field.

#pragma once

#include "components/core/window_notify.h"
#include "components/inputs/pickers.h"
#include "components/sheets/autocomplete_sheet.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct DialogPage
{
    static constexpr NamedWidget title{kDialogTitleName};
    static constexpr NamedWidget text{kDialogTextName};
    // A dialog's or a picker's confirming button.
    static constexpr NamedWidget validate{kValidateButtonName};
    static constexpr NamedWidget action{kActionButtonName};
};

struct PickerPage
{
    static constexpr NamedWidget dateCalendar{kDatePickerCalendarName};
    static constexpr NamedWidget timeEdit{kTimePickerEditName};
};

// The snack bars: the screen's and the window's own.
struct NoticePage
{
    static constexpr NamedWidget bar{kSnackBarName};
    static constexpr NamedWidget globalBar{kGlobalSnackBarName};
    static constexpr NamedWidget text{kNoticeTextName};
};

struct AutocompletePage
{
    static constexpr NamedWidget sheet{kAutocompleteSheetName};
};

} // namespace tarvik::e2e

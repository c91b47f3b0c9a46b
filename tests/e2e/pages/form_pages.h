// The form elements the programs drive past their fields: the table and the routine tables.

#pragma once

#include "modules/gamme/gamme_names.h"
#include "modules/process_form/process_form_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct TablePage
{
    static constexpr NamedWidget grid{kTableGridName};
    static constexpr NamedWidget add{kTableAddName};
    static constexpr NamedWidget cards{kTableCardsName};
    static constexpr NamedWidget cardsAdd{kTableCardsAddName};
    static constexpr NamedWidget editSave{kTableEditSaveName};
    // Look kinds: each card and its edit button carry one.
    static constexpr const char *kCardKind = kTableCardKind;
    static constexpr const char *kEditKind = kTableEditKind;
};

struct GammePage
{
    static constexpr NamedWidget point{kGammePointName};
    static constexpr NamedWidget newRow{kGammeNewRowName};
    static constexpr NamedWidget addRow{kGammeFormAddRowName};
    static constexpr const char *kLinePrefix = kGammeLinePrefix;

    // The object name of the line of that row.
    static QString lineName(int row)
    {
        return QString::fromLatin1(kLinePrefix) + QString::number(row);
    }
};

} // namespace tarvik::e2e

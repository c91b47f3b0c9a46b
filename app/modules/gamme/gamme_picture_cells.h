#pragma once

// The picture cells ("file_uploader") of a routine table: the routine picture a shown cell names,
// and the picker of a cell being typed or edited. A cell holds a routine picture's id, or, until
// the engine has sent it, the local file the user chose.

#include "core/value.h"
#include "modules/gamme_files/gamme_file_views.h"

#include <QCoroTask>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

namespace gamme {

// The routine picture ({"id", "path"}) whose id is the cell's value; none for another value.
std::optional<ValueMap> routinePictureOf(const ValueList &gammeImages, const Value &value);
// The local file a cell being typed holds: a picture id counts as none.
std::optional<QString> chosenPictureFile(const Value &value);

} // namespace gamme

// The picture a shown cell names, or an empty text when no routine picture matches it.
QWidget *makeGammePictureView(GammeFileServices &services, const ValueList &gammeImages,
                              const Value &value);

// The picker of a picture cell. Editing a row (`fetchStored`), a cell naming a routine picture
// fetches it first, showing a progress ring, then the picker with it, or an error mark when it
// cannot be fetched.
class GammePictureCell final : public QWidget
{
    Q_OBJECT
public:
    using OnChange = std::function<void(const Value &)>;

    GammePictureCell(GammeFileServices &services, bool resizePictures, const ValueList &gammeImages,
                     const Value &value, bool fetchStored, bool readOnly, OnChange onChange,
                     QWidget *parent = nullptr);

    ImagePickerGamme *picker() const { return m_picker; }
    bool failed() const { return m_failed; }

private:
    QCoro::Task<void> fetch(QString address);
    void showPicker(const std::optional<QString> &file);

    GammeFileServices &m_services;
    bool m_resize;
    bool m_readOnly;
    OnChange m_onChange;
    QPointer<ImagePickerGamme> m_picker;
    QWidget *m_busy = nullptr;
    bool m_failed = false;
};

} // namespace tarvik

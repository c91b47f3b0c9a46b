/*
 * Shows the picture in a routine cell, or lets the user replace it. A cell value is either the id
 * of a picture in the routine's list or the text of a chosen file, and the helpers here tell the
 * two apart. The editing cell shows its picker at once when the file is on the device or there is
 * none; otherwise it shows a busy mark, fetches the file and then puts the picker or an error mark
 * in its place.
 */
#include "modules/gamme/gamme_picture_cells.h"

#include "components/core/busy_indicator.h"
#include "components/shared/image/image_utils.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "modules/gamme_files/gamme_files.h"
#include "theme/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace gamme {

// Gives the first picture whose id equals the value. A null value returns early and is never
// compared with the ids.
std::optional<ValueMap> routinePictureOf(const ValueList &gammeImages, const Value &value)
{
    if (value.isNull())
        return std::nullopt;
    for (const Value &image : gammeImages) {
        if (image.isMap() && image["id"] == value)
            return image.toMap();
    }
    return std::nullopt;
}

// Only a non-empty text is a file; an id, a null or an empty text gives none.
std::optional<QString> chosenPictureFile(const Value &value)
{
    if (!value.isText() || value.toText().isEmpty())
        return std::nullopt;
    return value.toText();
}

} // namespace gamme

// A value that matches no picture gives an empty label, so the caller gets a widget in both cases.
QWidget *makeGammePictureView(GammeFileServices &services, const ValueList &gammeImages,
                              const Value &value)
{
    const std::optional<ValueMap> image = gamme::routinePictureOf(gammeImages, value);
    if (!image) {
        auto *empty = new QLabel;
        empty->setProperty("kind", QStringLiteral("gammeCellText"));
        return empty;
    }
    return new ImageView(services.navigator, services.apiHost, image->value("id").toInt(), *image,
                         services.folder);
}

GammePictureCell::GammePictureCell(GammeFileServices &services, bool resizePictures,
                                   const ValueList &gammeImages, const Value &value,
                                   bool fetchStored, bool readOnly, OnChange onChange,
                                   QWidget *parent)
    : QWidget(parent), m_services(services), m_resize(resizePictures), m_readOnly(readOnly),
      m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("gammePictureCell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Without fetchStored the list is not searched, so an id gives an empty picker and a text its
    // file.
    const std::optional<ValueMap> stored
            = fetchStored ? gamme::routinePictureOf(gammeImages, value) : std::nullopt;
    const QString path
            = stored && stored->value("path").isText() ? stored->value("path").toText() : QString();
    if (path.isEmpty()) {
        // A picture id that names no routine picture shows an empty picker.
        showPicker(value.isInt() ? std::nullopt : gamme::chosenPictureFile(value));
        return;
    }
    const RoutinePicture picture = routinePicture(services.apiHost, *stored);
    if (picture.source == PictureSource::device) {
        // Kept on the device until the process is sent.
        showPicker(picture.where);
        return;
    }
    m_busy = new BusyIndicator(currentTheme().touchTarget / 2, this);
    column->addWidget(m_busy, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The constructor returns while the fetch is still running; the picker is added when it ends.
    startDetached(fetch(picture.where), "fetch a routine picture to edit");
}

// The address is taken by value because the coroutine goes on after its caller's variables are
// gone.
QCoro::Task<void> GammePictureCell::fetch(QString address)
{
    const QPointer<GammePictureCell> self(this);
    QString file;
    // Empty: refused, nothing to fetch.
    if (!address.isEmpty())
        file = co_await fileFromImageUrl(address, m_services.folder);
    // The cell may have been deleted during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    delete m_busy;
    m_busy = nullptr;
    // An empty name is no file, so a refused address and a fetch that brought no file both end
    // here, with the mark and no picker.
    if (!QFileInfo(file).isFile()) {
        m_failed = true;
        auto *error = new QLabel(QStringLiteral("⚠"), this);
        error->setObjectName(QStringLiteral("gammePictureError"));
        error->setProperty("kind", QStringLiteral("gammeCellText"));
        error->setAccessibleName(uiText(u"Image indisponible"));
        layout()->addWidget(error);
        co_return;
    }
    showPicker(file);
}

// Adds the picker to the layout, without a file when none is given. It runs at most once per cell,
// from the constructor or from fetch().
void GammePictureCell::showPicker(const std::optional<QString> &file)
{
    OnChange onChange = m_onChange;
    const bool readOnly = m_readOnly;
    // The resize function of the services goes first; without one, resizeImage() is wrapped in a
    // coroutine to fit the same type.
    const PictureResize resize = m_services.resize
            ? m_services.resize
            : PictureResize(
                    [](QString path) -> QCoro::Task<QString> { co_return resizeImage(path); });
    m_picker = new ImagePickerGamme(
            m_services.files, m_services.notify, resize, m_resize, file,
            [onChange, readOnly](const std::optional<QString> &chosen) {
                // A picture taken away is passed on as a null value, a chosen one as its text. A
                // read-only cell reports nothing, and its picker is disabled as well.
                if (onChange && !readOnly)
                    onChange(chosen ? Value(*chosen) : Value());
            },
            this);
    m_picker->setEnabled(!readOnly);
    layout()->addWidget(m_picker);
}

} // namespace tarvik

/*
 * A click starts pickImage() detached: it opens the file dialog, passes the first chosen picture
 * through the resize function when asked, and gives the result to onPicture. The coroutine can
 * outlive the widget, so it checks a guarded pointer after each await before using members.
 */
#include "components/shared/gallery/gallery.h"

#include "components/shared/media/media_buttons.h"
#include "components/shared/media/media_look.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "platform/file_dialogs.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tarvik {

Gallery::Gallery(FileDialogs *files, PictureResize resize, Params params, QWidget *parent)
    : QWidget(parent), m_files(files), m_resize(std::move(resize)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("galleryButton"));
    const MediaLook &look = mediaLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new RoundButton({.glyph = MediaGlyph::image,
                                .diameter = look.smallButton,
                                .glyphSize = look.smallGlyph,
                                .fill = m_params.colour.isValid() ? m_params.colour : look.primary,
                                .ink = look.onControl,
                                .disabledFill = look.disabled},
                               this);
    m_button->setObjectName(QStringLiteral("galleryPick"));
    m_button->setAccessibleName(uiText(u"Images"));
    // An unset `disabled` counts as enabled.
    m_button->setEnabled(!m_params.disabled.value_or(false) && m_files);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this,
            [this] { startDetached(pickImage(), "pick a picture"); });
}

QCoro::Task<void> Gallery::pickImage()
{
    const QPointer<Gallery> self(this);
    // Repeated here because pickImage() is public and can be called without the button.
    if (!m_files || m_params.disabled.value_or(false))
        co_return;
    OpenFileOptions options;
    options.title = uiText(u"Images");
    options.filters = {{uiText(u"Images"),
                        {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                         QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")}}};
    try {
        const QStringList chosen = co_await m_files->openFiles(options);
        // An empty list means nothing was chosen; this ends quietly, with neither callback called.
        if (!self || chosen.isEmpty())
            co_return;
        QString file = chosen.first();
        if (m_params.resize.value_or(false) && m_resize) {
            // The copy lives in the coroutine's frame, so the callable and its captures survive if
            // the widget, and m_resize with it, is destroyed during the await.
            const PictureResize resize = m_resize;
            file = co_await resize(file);
            if (!self)
                co_return;
        }
        if (m_params.onPicture)
            m_params.onPicture(file);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Picture not picked:" << e.what();
        // The log line needs no member and is written even when the widget is gone; the callback
        // belongs to the widget and is called only while it lives. An exception thrown by
        // onPicture lands here too.
        if (self && m_params.onFailure)
            m_params.onFailure(uiText(u"L'image choisie n'a pas pu être ouverte. Choisissez-en "
                                      u"une autre ou réessayez."));
    }
}

} // namespace tarvik

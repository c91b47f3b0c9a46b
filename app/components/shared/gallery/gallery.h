#pragma once

// The round button that picks one picture from the machine and hands it to its owner,
// downscaled first when asked.

#include "components/shared/camera/camera_window.h"

#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

class FileDialogs;
class RoundButton;

class Gallery : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        std::optional<bool> disabled{};
        std::optional<bool> resize{};
        std::function<void(const QString &file)> onPicture{};
        // Gets what failed, in the user's language, when the picture could not be had; none:
        // the failure is only logged.
        std::function<void(const QString &text)> onFailure{};
        QColor colour{}; // the theme's primary when invalid
    };

    // Without file dialogs on the machine the button stays disabled.
    Gallery(FileDialogs *files, PictureResize resize, Params params, QWidget *parent = nullptr);

    RoundButton *button() const { return m_button; }
    // Asks for one picture; not awaited by the button.
    QCoro::Task<void> pickImage();

private:
    FileDialogs *m_files;
    PictureResize m_resize;
    Params m_params;
    RoundButton *m_button;
};

} // namespace tarvik

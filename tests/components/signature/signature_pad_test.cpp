// The signature pad drawn with a mouse, a pen and a finger, its PNG export, and the pad dialog's
// rules for validating: the drawing, the photo and the commitment.

#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "core/translation_service.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTouchEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tarvik;

namespace {

// Drags from (10, 10) to (110, 60) through (60, 35) with one kind of pointer.
using PadDrag = std::function<void(SignaturePad &)>;

// The box around these points is 100 by 50. They form one straight line from the top left to the
// bottom right, which leaves the other two corners of an export blank.
const QList<QPointF> kPadDragPoints{{10, 10}, {60, 35}, {110, 60}};

void padMouseDrag(SignaturePad &pad)
{
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, pad.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&pad, &e);
    };
    send(QEvent::MouseButtonPress, kPadDragPoints[0], Qt::LeftButton);
    send(QEvent::MouseMove, kPadDragPoints[1], Qt::LeftButton);
    send(QEvent::MouseMove, kPadDragPoints[2], Qt::LeftButton);
    send(QEvent::MouseButtonRelease, kPadDragPoints[2], Qt::NoButton);
}

const QPointingDevice *padPen()
{
    // Built once and kept until the process ends, because each tablet event carries a pointer to
    // its device.
    static const auto *pen = new QPointingDevice(
            QStringLiteral("tarvik pen"), 4242, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return pen;
}

void padTabletDrag(SignaturePad &pad)
{
    const auto send = [&](QEvent::Type type, QPointF at, qreal pressure, Qt::MouseButtons b) {
        QTabletEvent e(type, padPen(), at, pad.mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, b);
        QApplication::sendEvent(&pad, &e);
        // On real input Qt follows a tablet event that nobody accepts with a synthesized mouse
        // event, so the pad has to accept each of the four.
        EXPECT_TRUE(e.isAccepted());
    };
    send(QEvent::TabletPress, kPadDragPoints[0], 0.5, Qt::LeftButton);
    send(QEvent::TabletMove, kPadDragPoints[1], 0.6, Qt::LeftButton);
    send(QEvent::TabletMove, kPadDragPoints[2], 0.4, Qt::LeftButton);
    send(QEvent::TabletRelease, kPadDragPoints[2], 0, Qt::NoButton);
}

void padTouchDrag(SignaturePad &pad)
{
    static QPointingDevice *finger = QTest::createTouchDevice();
    // Each touchEvent call returns a temporary sequence that sends its event when destroyed at the
    // end of the statement. Chained on one sequence, the calls for touch id 0 would overwrite one
    // another.
    QTest::touchEvent(&pad, finger).press(0, kPadDragPoints[0].toPoint(), &pad);
    QTest::touchEvent(&pad, finger).move(0, kPadDragPoints[1].toPoint(), &pad);
    QTest::touchEvent(&pad, finger).move(0, kPadDragPoints[2].toPoint(), &pad);
    QTest::touchEvent(&pad, finger).release(0, kPadDragPoints[2].toPoint(), &pad);
}

// A payload that does not decode as a PNG yields a null image, so callers check isNull or the
// size.
QImage padImageOf(const QString &dataUrl)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    EXPECT_TRUE(dataUrl.startsWith(prefix));
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
}

class SignaturePadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(390, 844);
        window.show();
    }

    // Opens a dialog over the fixture's window and pad. Whatever it hands over is appended to
    // results, so an empty list means that nothing was validated.
    SignatureDialog *open(SignatureDialog::Options options, PhotoSource photos = {})
    {
        auto *dialog = new SignatureDialog(window, pad, options, std::move(photos),
                                           [this](const ValueMap &r) { results.append(r); });
        QCoreApplication::processEvents();
        return dialog;
    }

    // A photo file that is not a PNG, as a camera writes it.
    QString photoFile(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Closed by its destructor on return, which flushes the bytes before the dialog gets the
        // path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QWidget window;
    SignaturePadController pad;
    QList<ValueMap> results;
};

} // namespace

TEST_F(SignaturePadTest, EachPointerDrawsAStrokeExportedAtItsExtentPlusTheMargin)
{
    const struct
    {
        const char *pointer;
        PadDrag drag;
    } cases[] = {{"mouse", padMouseDrag}, {"pen", padTabletDrag}, {"finger", padTouchDrag}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pointer);
        // A controller of its own for each pointer, so the stroke count of 1 belongs to that
        // pointer alone.
        SignaturePadController controller;
        SignaturePad surface(controller, &window);
        surface.setGeometry(0, 0, 300, 200);
        surface.show();
        c.drag(surface);
        ASSERT_EQ(controller.strokes().size(), 1);
        // Four events but three points: the release falls on the last move's position and adds
        // nothing.
        EXPECT_EQ(controller.strokes().first().size(), 3);
        // From (10, 10) to (110, 60) is 100 by 50; a margin of 4 on each side makes 108 by 58.
        EXPECT_EQ(controller.exportSize(), QSize(108, 58));
        const QImage image = padImageOf(pngDataUrl(controller.toPngBytes()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(108, 58));
        EXPECT_EQ(qAlpha(image.pixel(0, 57)), 0) << "transparent background";
        // The ink is black where the stroke passes.
        const QColor ink = image.pixelColor(54, 29);
        // The pixel is the stroke's middle point (60, 35) shifted by the extent's origin and the
        // margin: 60 - 10 + 4 = 54 and 35 - 10 + 4 = 29.
        EXPECT_GT(ink.alpha(), 128);
        EXPECT_LT(ink.red() + ink.green() + ink.blue(), 60);
    }
}

TEST_F(SignaturePadTest, AnEmptyPadExportsNothingAndCannotValidate)
{
    EXPECT_TRUE(pad.isEmpty());
    EXPECT_TRUE(pad.exportSize().isEmpty());
    EXPECT_TRUE(pad.toPngBytes().isEmpty());
    SignatureDialog *dialog = open({});
    EXPECT_TRUE(dialog->validateButton()->isDisabled());
    // Called directly, past the disabled button: validate itself has to refuse an empty pad and
    // leave the dialog open.
    dialog->validate();
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(dialog->isFinished());
    // A stroke cleared again leaves the pad empty as before.
    pad.beginStroke({5, 5});
    pad.addPoint({20, 20});
    // No events were processed since the points were added, so the button has to follow the
    // controller at once.
    EXPECT_FALSE(dialog->validateButton()->isDisabled());
    QTest::mouseClick(dialog->clearButton()->button(), Qt::LeftButton);
    EXPECT_TRUE(pad.isEmpty());
    EXPECT_TRUE(dialog->validateButton()->isDisabled());
}

TEST_F(SignaturePadTest, StrokesKeptFromAnEarlierOpeningWaitForAChangeBeforeValidating)
{
    pad.setStrokes({{{0, 0}, {40, 20}}});
    SignatureDialog *dialog = open({});
    // The pad is not empty here, yet the button is off: strokes present at the opening do not
    // count as a new signature.
    EXPECT_TRUE(dialog->validateButton()->isDisabled());
    pad.beginStroke({50, 10});
    pad.addPoint({60, 30});
    EXPECT_FALSE(dialog->validateButton()->isDisabled());
    QTest::mouseClick(dialog->validateButton()->button(), Qt::LeftButton);
    ASSERT_EQ(results.size(), 1);
    // Old and new strokes are exported together: x runs from 0 to 60 and y from 0 to 30, and the
    // margin of 4 a side gives 68 by 38.
    EXPECT_EQ(padImageOf(results.first().value("signature").toText()).size(), QSize(68, 38));
    EXPECT_FALSE(results.first().contains("photo"));
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_FALSE(pad.isEmpty()) << "the caller decides whether to clear its pad";
}

TEST_F(SignaturePadTest, TheCloseButtonHandsNothingOverAndKeepsTheStrokes)
{
    SignatureDialog *dialog = open({});
    pad.beginStroke({5, 5});
    pad.addPoint({25, 25});
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(pad.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(SignatureDialogFrame::openOver(&window), nullptr);
}

// Each case draws a stroke, so the drawing is not the obstacle. A missing mandatory photo leaves
// the button active and answers with a toast, while an unticked commitment disables the button, so
// the click does nothing. Without a camera the photo requirement has no effect.
TEST_F(SignaturePadTest, PhotoAndCommitmentDecideWhetherTheDrawingIsHandedOver)
{
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture");
    const struct
    {
        const char *name;
        SignatureDialog::Options options;
        bool takePhoto;
        bool tick;
        bool handedOver;
        bool hasPhotoKey;
        bool toast;
    } cases[] = {
            {"camera asks for a photo", {true, false, {}, true}, false, false, false, false, true},
            {"camera with its photo", {true, false, {}, true}, true, false, true, true, false},
            {"camera, photo optional", {true, false, {}, false}, false, false, true, false, false},
            {"no camera", {false, false, {}, true}, false, false, true, false, false},
            {"commitment unticked",
             {false, true, QStringLiteral("J'atteste"), true},
             false,
             false,
             false,
             false,
             false},
            {"commitment ticked",
             {false, true, QStringLiteral("J'atteste"), true},
             false,
             true,
             true,
             false,
             false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        pad.clear();
        const QString first = photoFile("first.jpg", "first");
        const QString second = photoFile("second.jpg", jpeg);
        int shots = 0;
        // The photo source answers at once: the first shot yields first.jpg and a later one
        // second.jpg, so photoPath shows which shot was kept.
        SignatureDialog *dialog = open(
                c.options, [&](QWidget *, auto done) { done(++shots == 1 ? first : second); });
        EXPECT_EQ(dialog->cameraButton() != nullptr, c.options.signatureCamera);
        if (c.takePhoto) {
            // The second photo replaces the first.
            QTest::mouseClick(dialog->cameraButton()->button(), Qt::LeftButton);
            QTest::mouseClick(dialog->cameraButton()->button(), Qt::LeftButton);
            EXPECT_EQ(dialog->photoPath(), second);
            EXPECT_FALSE(dialog->thumbnail()->isHidden());
        }
        pad.beginStroke({5, 5});
        pad.addPoint({30, 12});
        if (c.options.commitmentEnabled) {
            // The stroke is already drawn, so the button can be off only because of the
            // commitment.
            EXPECT_TRUE(dialog->validateButton()->isDisabled());
            dialog->commitment()->setTicked(c.tick);
        }
        QTest::mouseClick(dialog->validateButton()->button(), Qt::LeftButton);
        EXPECT_EQ(results.size(), c.handedOver ? 1 : 0);
        EXPECT_EQ(dialog->toastLabel()->isVisible(), c.toast);
        if (c.toast) {
            EXPECT_EQ(dialog->toastLabel()->text(),
                      QStringLiteral("Une photo est obligatoire pour valider votre signature"));
            EXPECT_FALSE(pad.isEmpty()) << "the drawing stays";
        }
        if (!results.isEmpty()) {
            EXPECT_EQ(results.first().contains("photo"), c.hasPhotoKey);
            if (c.hasPhotoKey) {
                // The file's bytes are passed on as they are, with no re-encoding, and the prefix
                // says PNG though they are not one.
                EXPECT_EQ(results.first().value("photo").toText(),
                          QStringLiteral("data:image/png;base64,") + jpeg.toBase64());
            }
        }
        // A refused case leaves its dialog open; it is finished here so that the next case does
        // not open over it.
        if (!dialog->isFinished())
            dialog->finish();
        QCoreApplication::processEvents();
    }
}

TEST_F(SignaturePadTest, AnUnreadablePhotoStillHandsTheSignatureOver)
{
    // The photo is mandatory and its path leads to no file. Having a path satisfies the rule, and
    // the photo is then handed over as the bare prefix, with no bytes behind it.
    SignatureDialog *dialog = open({true, false, {}, true},
                                   [&](QWidget *, auto done) { done(dir.filePath("gone.jpg")); });
    QTest::mouseClick(dialog->cameraButton()->button(), Qt::LeftButton);
    pad.beginStroke({5, 5});
    pad.addPoint({30, 12});
    dialog->validate();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().value("photo").toText(), QStringLiteral("data:image/png;base64,"));
    EXPECT_FALSE(padImageOf(results.first().value("signature").toText()).isNull());
}

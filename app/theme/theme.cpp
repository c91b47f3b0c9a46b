#include "theme/theme.h"

#include "components/kit_look.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QWidget>

namespace tarvik {

namespace {

// What both themes share; each then sets its brand colours.
ThemeData baseTheme()
{
    ThemeData t;
    t.error = QColor(0xB0, 0x00, 0x20);
    t.onPrimary = QColor(Qt::white);
    t.onSecondary = QColor(Qt::black);
    t.onError = QColor(Qt::white);
    t.surface = QColor(Qt::white);
    t.onSurface = QColor(Qt::black);
    t.background = QColor(Qt::white);
    t.onBackground = QColor(Qt::black);
    t.pageBackground = QColor(Qt::white);
    t.placeholder = QColor(0x75, 0x75, 0x75);

    t.textStrong = QColor(0x21, 0x21, 0x21);
    t.iconMuted = QColor(0x75, 0x75, 0x75);
    t.glyph = QColor(0x75, 0x75, 0x75);
    t.textFaint = QColor(0x75, 0x75, 0x75);
    t.accentText = QColor(0x04, 0x61, 0x97);
    t.line = QColor(0xBD, 0xBD, 0xBD);
    t.subtleFill = QColor(0xEE, 0xEE, 0xEE);
    t.selectedFill = QColor(224, 236, 241, 100);
    t.popupFill = QColor(Qt::white);
    t.popupBorder = QColor(0xE0, 0xE0, 0xE0);
    t.positive = QColor(0x37, 0x84, 0x3B);
    t.negative = QColor(0xC6, 0x28, 0x28);
    t.negativeFill = QColor(0xFF, 0xEB, 0xEE);
    t.onPrimaryMuted = QColor(0xE0, 0xE0, 0xE0);

    t.noticeSuccess = QColor(0x39, 0x84, 0x3C);
    t.noticeError = QColor(0xD3, 0x2F, 0x2F);
    t.noticeInfo = QColor(0x21, 0x21, 0x21);
    t.onNotice = QColor(Qt::white);
    t.noticeShadow = QColor(0, 0, 0, 64);
    t.dialogBarrier = QColor(0, 0, 0, 138);
    t.neutralButton = QColor(0x75, 0x75, 0x75);
    t.onNeutralButton = QColor(Qt::white);

    // Lists.
    t.searchFill = QColor(Qt::white);
    t.searchOutline = QColor(0x75, 0x75, 0x75);
    t.onSearch = QColor(0x21, 0x21, 0x21);
    t.infoCardFill = QColor(Qt::white);
    t.infoCardBorder = QColor(0xE0, 0xE0, 0xE0);
    t.infoLabel = QColor(Qt::black);
    t.infoValue = QColor(0x0B, 0x77, 0xCD);
    t.infoIcon = QColor(0x04, 0x61, 0x97);
    t.placeholderTint = QColor(0xB3, 0xB3, 0xB3);
    t.placeholderText = QColor(0x75, 0x75, 0x75);
    t.buttonDisabled = QColor(0, 0, 0, 31);
    // Opaque and dark enough to read at 4.5:1 on the greyed fill.
    t.onButtonDisabled = QColor(0x61, 0x61, 0x61);
    t.buttonShadow = QColor(0, 0, 0, 80);
    t.outlineButtonFill = QColor(Qt::white);
    t.outlineButtonBorder = QColor(0xC9, 0xC8, 0xC8);
    t.tileMark = QColor(0, 0, 0, 138);
    t.markDisabled = QColor(0x8A, 0x8A, 0x8A);
    t.tileInk = QColor(0, 0, 0, 20);
    t.busyVeil = QColor(Qt::white);
    t.onAvatar = QColor(Qt::white);
    t.sidePanelBarrier = QColor(0, 0, 0, 128);
    // Sheets, inputs, pickers and the titled dialogs.
    t.inputFill = QColor(Qt::white);
    t.inputText = QColor(0, 0, 0, 222);
    t.inputLabel = QColor(0x42, 0x42, 0x42);
    t.inputInvalid = QColor(0xB7, 0x1C, 0x1C);
    t.inputBorder = QColor(Qt::black);
    t.inputDisabled = QColor(0x75, 0x75, 0x75);
    t.inputAreaBorder = QColor(0, 0, 0, 97);
    t.sheetBackground = QColor(Qt::white);
    t.sheetBarrier = QColor(0, 0, 0, 128);
    t.sheetHandle = QColor(0xBD, 0xBD, 0xBD);
    t.dialogHeading = QColor(0x04, 0x61, 0x97);
    t.dialogConfirm = QColor(0x04, 0x61, 0x97);
    t.deleteAction = QColor(0xD3, 0x2F, 0x2F);
    t.deleteCancel = QColor(0xF2, 0xF2, 0xF2);
    t.onDeleteCancel = QColor(0, 0, 0, 179);
    t.toastError = QColor(0xD3, 0x2F, 0x2F);
    // Trees.
    t.treeBranchLabel = QColor(0x42, 0x42, 0x42);
    t.treeExpander = QColor(0x42, 0x42, 0x42);
    t.treeOnSelected = QColor(Qt::white);
    t.treeCompletedLabel = QColor(0x75, 0x75, 0x75);
    // A mark reads at 3:1 on the white row.
    t.treeCompletedMark = QColor(0x38, 0x8E, 0x3C);
    t.treeFieldBorder = QColor(Qt::black);
    t.treeFieldLabel = QColor(0x42, 0x42, 0x42);
    t.treeFieldInvalid = QColor(0xB7, 0x1C, 0x1C);
    t.treeSheetBarrier = QColor(0, 0, 0, 128);
    t.treeSheetDragBar = QColor(0xBD, 0xBD, 0xBD);

    t.fontFamily = QStringLiteral("Roboto");
    t.monoFontFamily = QStringLiteral("RobotoMono");
    t.touchTarget = 48;
    t.fontXs = 12;
    t.fontS = 13;
    t.fontM = 14;
    t.fontMl = 15;
    t.fontL = 16;
    t.fontXl = 18;
    t.font2xl = 20;
    t.font3xl = 22;
    t.font4xl = 25;
    t.font5xl = 32;
    t.space2xs = 4;
    t.spaceXs = 8;
    t.spaceS = 12;
    t.spaceM = 16;
    t.spaceL = 20;
    t.spaceXl = 24;
    t.space2xl = 32;
    t.space3xl = 40;
    t.radiusXs = 4;
    t.radiusS = 8;
    t.radiusM = 12;
    t.radiusL = 16;
    t.radiusPill = 30;
    return t;
}

ThemeData makeOnline()
{
    ThemeData t = baseTheme();
    t.name = QStringLiteral("online");
    t.primary = QColor(0x04, 0x61, 0x97);
    t.primaryDark = t.primary;
    t.primaryLight = t.primary;
    t.secondary = QColor(0x00, 0x83, 0x77);
    t.link = t.primary;
    return t;
}

ThemeData makeOffline()
{
    ThemeData t = baseTheme();
    t.name = QStringLiteral("offline");
    // The blue-grey swatch: 500, with 700 and 100 as its dark and light shades.
    t.primary = QColor(0x60, 0x7D, 0x8B);
    t.primaryDark = QColor(0x45, 0x5A, 0x64);
    t.primaryLight = QColor(0xCF, 0xD8, 0xDC);
    t.secondary = QColor(0x75, 0x75, 0x75);
    // The blue-grey itself is too light for text on white.
    t.link = t.primaryDark;
    return t;
}

ThemeData darkened(ThemeData t)
{
    t.name += QStringLiteral("-dark");
    t.dark = true;
    t.surface = QColor(0x2B, 0x2D, 0x31);
    t.onSurface = QColor(0xE8, 0xEA, 0xED);
    t.background = QColor(0x1E, 0x1F, 0x22);
    t.onBackground = QColor(0xE8, 0xEA, 0xED);
    t.pageBackground = QColor(0x1E, 0x1F, 0x22);
    t.onSecondary = QColor(Qt::white);
    t.neutralButton = QColor(0x61, 0x61, 0x61);
    t.noticeInfo = QColor(0x42, 0x42, 0x42);
    // Light tones that read on the dark surfaces.
    t.error = QColor(0xF2, 0x8B, 0x82);
    t.link = QColor(0x8A, 0xB4, 0xF8);
    t.placeholder = QColor(0xBD, 0xC1, 0xC6);
    t.textStrong = QColor(0xE8, 0xEA, 0xED);
    t.iconMuted = QColor(0xBD, 0xC1, 0xC6);
    t.glyph = QColor(0xBD, 0xBD, 0xBD);
    t.textFaint = QColor(0x9A, 0xA0, 0xA6);
    t.accentText = QColor(0x8A, 0xB4, 0xF8);
    t.line = QColor(0x5F, 0x63, 0x68);
    t.subtleFill = QColor(0x3C, 0x40, 0x43);
    t.selectedFill = QColor(0x3C, 0x40, 0x43);
    t.popupFill = QColor(0x30, 0x31, 0x34);
    t.popupBorder = QColor(0x5F, 0x63, 0x68);
    t.positive = QColor(0x81, 0xC7, 0x84);
    t.negative = QColor(0xEF, 0x9A, 0x9A);
    t.negativeFill = QColor(0x4A, 0x22, 0x26);

    // Lists.
    t.searchFill = QColor(0x3A, 0x3C, 0x41);
    t.searchOutline = QColor(0x5F, 0x63, 0x68);
    t.onSearch = QColor(0xE8, 0xEA, 0xED);
    t.infoCardFill = QColor(0x2B, 0x2D, 0x31);
    t.infoCardBorder = QColor(0x3C, 0x40, 0x43);
    t.infoLabel = QColor(0xE8, 0xEA, 0xED);
    t.infoValue = QColor(0x64, 0xB5, 0xF6);
    t.infoIcon = QColor(0x6F, 0xB3, 0xDE);
    t.placeholderTint = QColor(0x6E, 0x6E, 0x6E);
    t.placeholderText = QColor(0x9E, 0x9E, 0x9E);
    t.buttonDisabled = QColor(255, 255, 255, 31);
    t.onButtonDisabled = QColor(0xBD, 0xC1, 0xC6);
    t.outlineButtonFill = QColor(0x2B, 0x2D, 0x31);
    t.outlineButtonBorder = QColor(0x5F, 0x63, 0x68);
    t.tileMark = QColor(255, 255, 255, 179);
    t.markDisabled = QColor(0x80, 0x83, 0x88);
    t.tileInk = QColor(255, 255, 255, 26);
    // Sheets, inputs, pickers and the titled dialogs: light lines and texts on dark fields.
    t.inputFill = QColor(0x2B, 0x2D, 0x31);
    t.inputText = QColor(0xE8, 0xEA, 0xED);
    t.inputLabel = QColor(0xBD, 0xC1, 0xC6);
    t.inputInvalid = QColor(0xEF, 0x9A, 0x9A);
    t.inputBorder = QColor(0x9A, 0xA0, 0xA6);
    t.inputDisabled = QColor(0x95, 0x95, 0x95);
    t.inputAreaBorder = QColor(0x9A, 0xA0, 0xA6);
    t.sheetBackground = QColor(0x2B, 0x2D, 0x31);
    t.sheetHandle = QColor(0x5F, 0x63, 0x68);
    t.dialogHeading = QColor(0x8A, 0xB4, 0xF8);
    t.deleteCancel = QColor(0x3C, 0x40, 0x43);
    t.onDeleteCancel = QColor(255, 255, 255, 204);
    // Trees.
    t.treeBranchLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeExpander = QColor(0xBD, 0xBD, 0xBD);
    t.treeCompletedLabel = QColor(0x9A, 0xA0, 0xA6);
    t.treeCompletedMark = QColor(0x4C, 0xAF, 0x50);
    t.treeFieldBorder = QColor(0x9A, 0xA0, 0xA6);
    t.treeFieldLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeFieldInvalid = QColor(0xEF, 0x9A, 0x9A);
    t.treeSheetDragBar = QColor(0x5F, 0x63, 0x68);
    return t;
}

// The rows of the list a choice box opens, as tall as a finger: the stock list sizes them to
// their text and no style rule reaches its delegate.
class TouchRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index)
                .expandedTo(QSize(0, currentTheme().touchTarget));
    }
};

void giveTouchRows(QComboBox &combo)
{
    // A box whose owner drew its rows otherwise keeps them.
    const QByteArray stock = combo.itemDelegate()
            ? QByteArray(combo.itemDelegate()->metaObject()->className())
            : QByteArray();
    if (stock == "QComboMenuDelegate" || stock == "QComboBoxDelegate")
        combo.setItemDelegate(new TouchRowDelegate(&combo));
}

// A button or a choice box a finger can hit: one whose owner fixed no size of its own grows to
// the touch target. (A style sheet's minimum would count without the padding and undo a fixed
// width.)
void fitForFinger(QWidget &control)
{
    const int target = currentTheme().touchTarget;
    if (control.maximumHeight() == QWIDGETSIZE_MAX && control.minimumHeight() < target)
        control.setMinimumHeight(target);
    if (control.maximumWidth() == QWIDGETSIZE_MAX && control.minimumWidth() < target)
        control.setMinimumWidth(target);
}

// The stock calendar draws the weekend in pure red, below 4.5:1 on white and on the dark fill.
void readableWeekend(QCalendarWidget &calendar)
{
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat format = calendar.weekdayTextFormat(day);
        if (format.foreground().color() == QColor(Qt::red)) {
            format.setForeground(currentTheme().negative);
            calendar.setWeekdayTextFormat(day, format);
        }
    }
}

// What the style sheet cannot say, done as each widget is polished. A style sheet that sets a
// field's colour also sets its hint to that colour at half strength, too faint to read; the hint
// gets its own colour back once the field is styled. A choice box gets rows a finger can hit.
class KitPolish final : public QObject
{
public:
    using QObject::QObject;
    QColor colour;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A repolish (a state property changed) gives the palette back without a polish event.
        const bool styled
                = event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange;
        if (styled && !colour.isValid())
            return false;
        if (event->type() == QEvent::Polish) {
            if (qobject_cast<QPushButton *>(watched) || qobject_cast<QComboBox *>(watched))
                fitForFinger(*static_cast<QWidget *>(watched));
            if (auto *combo = qobject_cast<QComboBox *>(watched))
                giveTouchRows(*combo);
            else if (auto *calendar = qobject_cast<QCalendarWidget *>(watched))
                readableWeekend(*calendar);
        }
        if (styled
            && (qobject_cast<QLineEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched))) {
            auto *w = static_cast<QWidget *>(watched);
            QPalette p = w->palette();
            if (p.color(QPalette::PlaceholderText) != colour) {
                p.setColor(QPalette::PlaceholderText, colour);
                w->setPalette(p);
            }
        }
        return false;
    }
};

const ThemeData *&current()
{
    static const ThemeData *data = &theme();
    return data;
}

QString lookStyleName()
{
    return QStringLiteral("tarvikLookStyle");
}

// Kept as a child of the widget it styles, so that applyTheme finds every fragment under a
// window and a fragment ends with its widget.
class LookStyleHolder final : public QObject
{
public:
    explicit LookStyleHolder(QWidget &styled) : QObject(&styled), m_styled(styled)
    {
        setObjectName(lookStyleName());
    }
    LookStyle style = nullptr;

    QString sheetFor(const ThemeData &data) const { return style ? style(data) : QString(); }

    void restyle(const ThemeData &data)
    {
        const QString sheet = sheetFor(data);
        if (m_styled.styleSheet() != sheet)
            m_styled.setStyleSheet(sheet);
    }

private:
    QWidget &m_styled;
};

} // namespace

QString cssColour(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

const ThemeData &theme()
{
    static const ThemeData data = makeOnline();
    return data;
}

const ThemeData &offlineTheme()
{
    static const ThemeData data = makeOffline();
    return data;
}

const ThemeData &darkTheme()
{
    static const ThemeData data = darkened(makeOnline());
    return data;
}

const ThemeData &darkOfflineTheme()
{
    static const ThemeData data = darkened(makeOffline());
    return data;
}

const ThemeData &currentTheme()
{
    return *current();
}

QPalette paletteOf(const ThemeData &t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, t.onBackground);
    p.setColor(QPalette::Base, t.surface);
    p.setColor(QPalette::AlternateBase, t.background);
    p.setColor(QPalette::Text, t.onSurface);
    // The stock widgets a screen keeps (a plain button, a choice list, tabs, scroll bars) draw
    // their faces in these: a quiet fill that reads in both themes, not the brand colour.
    p.setColor(QPalette::Button, t.subtleFill);
    p.setColor(QPalette::ButtonText, t.textStrong);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onPrimary);
    p.setColor(QPalette::Link, t.link);
    p.setColor(QPalette::BrightText, t.onError);
    p.setColor(QPalette::ToolTipBase, t.noticeInfo);
    p.setColor(QPalette::ToolTipText, t.onNotice);
    p.setColor(QPalette::PlaceholderText, t.placeholder);
    p.setColor(QPalette::Dark, t.primaryDark);
    p.setColor(QPalette::Light, t.primaryLight);
    // Greyed, but still readable: a disabled control says what it is.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, t.onButtonDisabled);
    // Opaque: the stock style shades a button's face from this colour.
    const QColor under = t.pageBackground;
    const double a = t.buttonDisabled.alphaF();
    p.setColor(QPalette::Disabled, QPalette::Button,
               QColor::fromRgbF(float(t.buttonDisabled.redF() * a + under.redF() * (1 - a)),
                                float(t.buttonDisabled.greenF() * a + under.greenF() * (1 - a)),
                                float(t.buttonDisabled.blueF() * a + under.blueF() * (1 - a))));
    return p;
}

QString styleSheetOf(const ThemeData &t)
{
    // Widgets are picked by object name and by their "kind" property.
    QString s;
    s += QStringLiteral("QWidget#page { background: %1; color: %2; }\n")
                 .arg(cssColour(t.pageBackground), cssColour(t.onBackground));
    // A label under a styled widget does not inherit its colour, so each surface names its own.
    s += QStringLiteral("QWidget#page QLabel { color: %1; }\n").arg(cssColour(t.onBackground));
    s += kitStyle(t);
    return s;
}

void applyTheme(QWidget &root, const ThemeData &data)
{
    static KitPolish *placeholders = [] {
        auto *filter = new KitPolish(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    // Before the palette: its change reaches every child at once, and what they do then reads
    // the theme.
    placeholders->colour = data.placeholder;
    current() = &data;
    root.setPalette(paletteOf(data));
    QFont font = root.font();
    font.setFamily(data.fontFamily);
    root.setFont(font);
    // Screens are made apart from the window and put in later; the style sheet fixes their
    // fonts before they join it, so they would keep the system's family.
    QApplication::setFont(font);
    // The same for the palette, which the style sheet also fixes at a widget's first polish, and
    // which popups and dialogs (windows of their own) never take from the window.
    QApplication::setPalette(paletteOf(data));
    QString sheet = styleSheetOf(data);
    for (QObject *child : root.findChildren<QObject *>(lookStyleName())) {
        auto *look = dynamic_cast<LookStyleHolder *>(child);
        if (!look)
            continue;
        // A root with a look of its own carries it after the window's rules.
        if (child->parent() == &root)
            sheet += look->sheetFor(data);
        else
            look->restyle(data);
    }
    root.setStyleSheet(sheet);
}

void setLookStyle(QWidget &root, LookStyle style)
{
    // One fragment per widget: a second call replaces the first.
    LookStyleHolder *holder = nullptr;
    for (QObject *child : root.children()) {
        if (child->objectName() == lookStyleName())
            holder = dynamic_cast<LookStyleHolder *>(child);
    }
    if (!holder)
        holder = new LookStyleHolder(root);
    holder->style = style;
    holder->restyle(currentTheme());
}

} // namespace tarvik

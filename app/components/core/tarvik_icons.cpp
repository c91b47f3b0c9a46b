/*
 * Translates icon names into glyphs of the icon font and can turn a glyph into a PNG picture. A
 * fixed list of names and code points is the single source; it is made into a hash on first use
 * and that hash answers every lookup. The picture function is separate from the table: it takes a
 * glyph already looked up and a colour, measures the glyph through a text layout, draws it on a
 * transparent image of just that size and encodes the result in memory.
 */
#include "components/core/tarvik_icons.h"

#include "components/kit_look.h"
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace tarvik {

namespace {

// In code-point order; "icon-equipement" and "icon-gestion-equipement" share one glyph.
constexpr std::pair<const char16_t *, char16_t> kGlyphs[] = {
        {u"icon-Localisation-ouvrages", 0xE900},
        {u"icon-Localisation-Extincteur", 0xE901},
        {u"icon-Localisation-Chantier", 0xE902},
        {u"icon-Localisation-transformateur", 0xE904},
        {u"icon-Localisation-risques", 0xE905},
        {u"icon-Localisation-verrouiller", 0xE906},
        {u"icon-Localisation-equipement-2", 0xE907},
        {u"icon-Localisation-equipements", 0xE908},
        {u"icon-Localisation-pin", 0xE909},
        {u"icon-Eraser", 0xE910},
        {u"icon-Main", 0xE911},
        {u"icon-Ligne", 0xE912},
        {u"icon-Fleche", 0xE913},
        {u"icon-datamatrix", 0xE916},
        {u"icon-fleche-droite2", 0xE917},
        {u"icon-barrage", 0xE918},
        {u"icon-agenda", 0xE919},
        {u"icon-article", 0xE91B},
        {u"icon-GPS", 0xE91C},
        {u"icon-code-barre", 0xE91D},
        {u"icon-NFC", 0xE91E},
        {u"icon-user-password", 0xE91F},
        {u"icon-rogner", 0xE920},
        {u"icon-gamme-valide", 0xE922},
        {u"icon-eye-closed", 0xE923},
        {u"icon-eye-open", 0xE924},
        {u"icon-Carr-vide", 0xE925},
        {u"icon-Carr-plein", 0xE926},
        {u"icon-Cercle-plein", 0xE927},
        {u"icon-cercle-vide", 0xE928},
        {u"icon-cloche", 0xE929},
        {u"icon-micro", 0xE92A},
        {u"icon-user-temporaire", 0xE92C},
        {u"icon-horloge", 0xE92D},
        {u"icon-rfid", 0xE92E},
        {u"icon-usine", 0xE92F},
        {u"icon-stats", 0xE930},
        {u"icon-moins", 0xE931},
        {u"icon-bureau", 0xE932},
        {u"icon-magasin", 0xE933},
        {u"icon-globe", 0xE934},
        {u"icon-gammes-maintenance", 0xE935},
        {u"icon-gammes-releves", 0xE936},
        {u"icon-gammes-consignation", 0xE937},
        {u"icon-palette", 0xE938},
        {u"croix", 0xE93A},
        {u"icon-scan", 0xE93B},
        {u"icon-verrouiller", 0xE93C},
        {u"icon-user-authentifie", 0xE93D},
        {u"icon-bouclier", 0xE93E},
        {u"icon-presse-papier", 0xE93F},
        {u"icon-user-certifie", 0xE940},
        {u"icon-gestion-carnet", 0xE942},
        {u"icon-gestion-filtre", 0xE943},
        {u"icon-filtre", 0xE944},
        {u"icon-gestion-affichage", 0xE945},
        {u"icon-loupe", 0xE946},
        {u"icon-trombone", 0xE947},
        {u"icon-thermometre", 0xE948},
        {u"icon-texte", 0xE949},
        {u"icon-telecharger", 0xE94A},
        {u"icon-synthese", 0xE94B},
        {u"icon-switch", 0xE94C},
        {u"icon-suivant", 0xE94D},
        {u"icon-sortie", 0xE94E},
        {u"icon-signature", 0xE94F},
        {u"icon-sifoee", 0xE950},
        {u"icon-saisie", 0xE951},
        {u"icon-rotation-gauche", 0xE952},
        {u"icon-rotation-droite", 0xE953},
        {u"icon-projet", 0xE954},
        {u"icon-profil-perso", 0xE955},
        {u"icon-profil", 0xE956},
        {u"icon-prestataires2", 0xE957},
        {u"icon-poubelle", 0xE958},
        {u"icon-plus", 0xE959},
        {u"icon-photo", 0xE95A},
        {u"icon-personnel", 0xE95B},
        {u"icon-permis-feu", 0xE95C},
        {u"icon-pdf", 0xE95D},
        {u"icon-password", 0xE95E},
        {u"icon-ouvrage", 0xE95F},
        {u"icon-options", 0xE960},
        {u"icon-on", 0xE961},
        {u"icon-off", 0xE962},
        {u"icon-moins-rond", 0xE963},
        {u"icon-modifier2", 0xE964},
        {u"icon-modifier", 0xE965},
        {u"icon-mode-op", 0xE966},
        {u"icon-message", 0xE967},
        {u"icon-mail", 0xE968},
        {u"icon-lien", 0xE969},
        {u"icon-incident", 0xE96A},
        {u"icon-impression", 0xE96B},
        {u"icon-historique", 0xE96C},
        {u"icon-gestion-user", 0xE96D},
        {u"icon-gestion-profil", 0xE96E},
        {u"icon-gestion-prestataires", 0xE96F},
        {u"icon-gestion-plans", 0xE970},
        {u"icon-gestion-habilitation", 0xE971},
        {u"icon-gestion-documents2", 0xE973},
        {u"icon-gestion-documents", 0xE974},
        {u"icon-gestion-administratif", 0xE975},
        {u"icon-gamme", 0xE976},
        {u"icon-formation", 0xE977},
        {u"icon-fleche-gauche", 0xE978},
        {u"icon-fleche-droite", 0xE979},
        {u"icon-excel", 0xE97A},
        {u"icon-evaluer", 0xE97B},
        {u"icon-evaluations", 0xE97C},
        {u"icon-equipement", 0xE97D},
        {u"icon-gestion-equipement", 0xE97D},
        {u"icon-entree", 0xE97E},
        {u"icon-entrainer", 0xE97F},
        {u"icon-dupliquer", 0xE980},
        {u"icon-dollar", 0xE981},
        {u"icon-document2", 0xE982},
        {u"icon-document", 0xE983},
        {u"icon-deconnexion", 0xE984},
        {u"icon-ct", 0xE985},
        {u"icon-check", 0xE986},
        {u"icon-carton", 0xE987},
        {u"icon-carnet", 0xE988},
        {u"icon-cadenas", 0xE989},
        {u"icon-ajouter-user", 0xE98A},
        {u"icon-ajouter-equipement", 0xE98B},
        {u"icon-ajouter-dossier", 0xE98C},
        {u"icon-ajouter-document", 0xE98D},
        {u"icon-ajouter", 0xE98E},
        {u"icon-aide", 0xE98F},
        {u"icon-ai", 0xE990},
        {u"icon-activite-planifiee", 0xE991},
        {u"icon-activite-nouvelle", 0xE992},
        {u"icon-activite-encours", 0xE993},
        {u"icon-chat", 0xE994},
        {u"icon-ecran", 0xE995},
        {u"icon-image", 0xE996},
        {u"icon-plus-rond", 0xE997},
        {u"icon-plus-carre", 0xE998},
        {u"icon-habilitation", 0xE999},
        {u"icon-nip", 0xE99A},
        {u"icon-dte", 0xE99B},
        {u"icon-dao", 0xE99C},
        {u"icon-valider-carre", 0xE99D},
        {u"icon-valider", 0xE99E},
        {u"icon-user", 0xE99F},
        {u"icon-tdb", 0xE9A0},
        {u"icon-info", 0xE9A1},
        {u"icon-sauvegarder", 0xE9A2},
        {u"icon-risques", 0xE9A3},
        {u"icon-prestataires3", 0xE9A4},
        {u"icon-prestataires", 0xE9A5},
        {u"icon-prestataire", 0xE9A6},
        {u"icon-parametres", 0xE9A7},
        {u"icon-localisation", 0xE9A8},
        {u"icon-gestion-risques", 0xE9A9},
        {u"icon-gestion-prestataires2", 0xE9AA},
        {u"icon-fermer", 0xE9AB},
        {u"icon-documents", 0xE9AC},
        {u"icon-chantier", 0xE9AD},
        {u"icon-calendrier", 0xE9AE},
        {u"icon-annuler", 0xE9AF},
};

} // namespace

// Hands out a reference to one table shared by all callers and kept until the program ends, so no
// lookup pays for building or copying it.
const QHash<QString, QChar> &TarvikIcons::mapIcon()
{
    // A local static is initialised once, at the first call, even when several threads arrive
    // together. Being const, the table does not change afterwards.
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> t;
        // Makes room for all names at once, so the hash need not grow while it is filled.
        t.reserve(int(std::size(kGlyphs)));
        // The names are zero-terminated UTF-16 literals, which is how fromUtf16 finds their end
        // without a length. Each code point listed fits in one 16-bit unit, so a single QChar
        // holds it. If a name were listed twice, the later entry would win; two names may share a
        // code point.
        for (const auto &[name, codePoint] : kGlyphs)
            t.insert(QString::fromUtf16(name), QChar(codePoint));
        return t;
    }();
    return table;
}

// The name must match exactly, capitals and prefix included: "icon-Main" and "croix" are found,
// "icon-main" and "icon-croix" are not. An unknown or empty name gives the fallback glyph instead
// of an error, so the caller cannot tell it from a found one.
QChar TarvikIcons::getIconData(const QString &name)
{
    return mapIcon().value(name, QChar(kFallback));
}

// Nothing is awaited inside, so the whole drawing runs in the thread that runs the task, without a
// pause. Colour and glyph are taken by value and therefore live in the coroutine itself,
// independent of the caller's variables.
QCoro::Task<QByteArray> createIconFromIconMoon(QColor colour, QChar glyph)
{
    QFont font(TarvikIcons::fontFamily());
    // A size in pixels, unlike one in points, does not vary with the screen's resolution.
    font.setPixelSize(kitLook().iconBitmapSize);
    QTextLayout layout(QString(glyph), font);
    QTextOption option;
    // Set explicitly, so the direction is not left for Qt to work out and the glyph is laid out
    // alike on right-to-left screens.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    // A line can be created only between beginLayout and endLayout. One line is enough for one
    // glyph, and its measures are read once the layout is complete.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Rounded up, because the image needs whole pixels and rounding down would cut the edge: a
    // width of 23.4 becomes 24.
    const QSize size(int(std::ceil(line.naturalTextWidth())), int(std::ceil(line.height())));

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // An image with a zero width or height, or one that cannot be allocated, is null and cannot be
    // painted on. It is passed on to the writer, whose refusal becomes the exception below.
    if (!image.isNull()) {
        // A new image has undefined pixels; zero makes each one fully transparent, so only the
        // glyph shows.
        image.fill(0);
        // The painter lives in this block only, so it has finished with the image before the
        // encoding starts.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(colour);
        layout.draw(&painter, QPointF());
    }
    QByteArray bytes;
    // The buffer writes into the byte array without owning it, so the array is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to derive it from. PNG keeps the
    // transparency.
    QImageWriter writer(&buffer, "png");
    // A failure is thrown inside the coroutine, so it reaches the caller when the task is awaited;
    // an empty array is not used as an error sign.
    if (!writer.write(image))
        throw IconImageError("the icon picture cannot be encoded: "
                             + writer.errorString().toStdString());
    co_return bytes;
}

} // namespace tarvik

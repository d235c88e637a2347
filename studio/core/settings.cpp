/*
 * Keeps a table of keyed values filled from JSON files, remembers which file supplied each entry
 * and writes the entry back there. A load or a changed value ends in settingsDidChange, which
 * rebuilds the palette and cached colours at once and only marks the style sheet stale;
 * globalStylesheet fills its placeholders on the next request. The default material and the page
 * factories live beside the table, and edits of selected nodes go through installed function
 * pointers. Files have to be loaded before init if their drag scales are to count, because init
 * copies those two values out of the table once.
 */
#include "studio/core/settings.h"

#include "studio/core/installed_hook.h"
#include "studio/core/logging.h"
#include "studio/core/save_file.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSettings>

#include <cmath>

namespace krel {

namespace {

QString debugText(const QJsonValue& value)
{
    QString text;
    // nospace keeps QDebug from adding blanks, so the text fits tightly between the quotes of a
    // warning.
    QDebug(&text).nospace() << value;
    return text;
}

QString debugText(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

// The key as text, up to its first zero byte.
QString keyText(const QByteArray& key)
{
    // qstrnlen is bounded by the key's size, so a key without a zero byte is taken whole, while
    // "ab", a zero byte and "c" give just "ab".
    return QString::fromLatin1(key.constData(), int(qstrnlen(key.constData(), uint(key.size()))));
}

QPixmap alphaBackgroundTile()
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    // Grey fills the top-left and bottom-right quarters and white stays in the other two, so
    // repeated tiles join into a checkerboard.
    painter.drawRect(0, 0, 5, 5);
    painter.drawRect(5, 5, 5, 5);
    return pixmap;
}

QPixmap marchingAntsTile()
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The first bar follows the diagonal through the tile's centre. The other two pass through the
    // bottom-left and top-right corners, where the stripes of neighbouring tiles reach into this
    // one; without them the repeated stripes would show notches at the corners.
    const struct {
        int tx, ty;
        QRect rect;
    } bars[] = {
        {5, 5, QRect(-10, -2, 25, 4)},
        {0, 10, QRect(-5, -2, 20, 4)},
        {10, 0, QRect(-5, -2, 20, 4)},
    };
    for (const auto& bar : bars) {
        // Each bar is placed from the untransformed origin; without the reset the moves and
        // rotations would add up.
        painter.resetTransform();
        painter.translate(bar.tx, bar.ty);
        painter.rotate(45);
        painter.drawRect(bar.rect);
    }
    return pixmap;
}

// Returned by reference so that installMaterialEditing can fill the same table the callers read.
// Its pointers start out null, so callers test the one they need before using it.
Settings::MaterialEditing& materialEditing()
{
    return installedHook<Settings, Settings::MaterialEditing>();
}

} // namespace

// The type name is matched without regard to case and decides which JSON kind the value must have.
// A missing or unknown type is not a failure: the raw value is kept as Untyped and `ok` stays
// true. A mismatch, such as type "bool" with the value 1, logs a warning and clears `ok`.
SettingData jsonToSetting(const QJsonObject& entry, qint32 source, bool* ok)
{
    *ok = true;
    SettingData data;
    data.source = source;
    const QString type = entry.value(QLatin1String("type")).toString().toLower();
    const QJsonValue value = entry.value(QLatin1String("value"));
    data.value = value.toVariant();
    data.type = SettingData::Untyped;

    // The raw value stays in `data` after a failure, so loadFile can still print it in its own
    // warning.
    auto fail = [&](const char* what) {
        qCWarning(lcCore).noquote() << QStringLiteral("Cannot convert: '") + debugText(value)
                                    + QStringLiteral("' to ") + QLatin1String(what);
        *ok = false;
        data.type = SettingData::Untyped;
    };

    if (type == QLatin1String("string")) {
        data.type = SettingData::String;
    } else if (type == QLatin1String("color")) {
        // Only a string that Qt accepts as a colour, such as "red" or "#ff8800", passes; testing
        // first keeps an invalid colour out of the table.
        if (value.isString() && QColor::isValidColor(value.toString())) {
            data.value = QColor(value.toString());
            data.type = SettingData::Color;
        } else {
            fail("color");
        }
    } else if (type == QLatin1String("integer") || type == QLatin1String("int")) {
        // JSON has a single number type, so 3 and 3.7 both arrive as doubles. 3.7 is stored as
        // 3.0, which settingToJson writes back as 3.
        if (value.isDouble()) {
            // Integer readers use toInt(), which would round a fraction;
            // an integer setting keeps only its whole part.
            data.value = std::trunc(value.toDouble());
            data.type = SettingData::Integer;
        } else {
            fail("double");
        }
    } else if (type == QLatin1String("double") || type == QLatin1String("float")) {
        if (value.isDouble())
            data.type = SettingData::Double;
        else
            fail("double");
    } else if (type == QLatin1String("bool") || type == QLatin1String("boolean")) {
        if (value.isBool())
            data.type = SettingData::Bool;
        else
            fail("bool");
    }
    return data;
}

// Writes one fixed spelling per type, whatever alias was read: "integer" comes back as "int",
// "float" as "double" and "boolean" as "bool". All these spellings are understood by
// jsonToSetting, so a rewritten file loads with the same types.
QJsonObject settingToJson(const SettingData& data)
{
    QJsonObject object;
    switch (data.type) {
    case SettingData::Color: {
        const QColor color = data.value.value<QColor>();
        object.insert(QStringLiteral("type"), QStringLiteral("color"));
        // An unconvertible value is written as the name of an invalid
        // colour, which is black.
        object.insert(QStringLiteral("value"), color.name());
        break;
    }
    case SettingData::Double:
        object.insert(QStringLiteral("type"), QStringLiteral("double"));
        object.insert(QStringLiteral("value"), data.value.toDouble());
        break;
    case SettingData::Integer:
        object.insert(QStringLiteral("type"), QStringLiteral("int"));
        object.insert(QStringLiteral("value"), data.value.toInt());
        break;
    case SettingData::Bool:
        object.insert(QStringLiteral("type"), QStringLiteral("bool"));
        object.insert(QStringLiteral("value"), data.value.toBool());
        break;
    case SettingData::String:
        object.insert(QStringLiteral("type"), QStringLiteral("string"));
        object.insert(QStringLiteral("value"), data.value.toString());
        break;
    default:
        object.insert(QStringLiteral("type"), QStringLiteral("unknown"));
        object.insert(QStringLiteral("value"), data.value.toString());
        break;
    }
    return object;
}

struct Settings::Impl {
    struct LoadedFile {
        QString path;
        // A file that did not parse contributes nothing and is never
        // rewritten, so the user's text survives a typo.
        bool parsed = false;
    };
    struct Page {
        QByteArray id;
        PageFactory factory;
        int order = 0;
    };

    QHash<QByteArray, SettingData> entries;
    // An entry's `source` is a position in this list, so records are only appended; removing or
    // reordering them would send entries to the wrong file on saving.
    QVector<LoadedFile> files;
    // These defaults serve parameterScale until init has looked the two values up.
    double scaleIncrease = 2.5;
    double scaleDecrease = 0.25;
    // Sorted by falling `order`; registerSettingsPage keeps it so.
    QVector<Page> pages;

    // The text with its placeholders is kept apart from the filled-in result, so it can be filled
    // again whenever a setting changes.
    QString rawStylesheet;
    QString injectedStylesheet;
    bool stylesheetOutOfDate = true;
    // The palette and the three colours below are copies made by rebuildPalette, which spares
    // their getters a table lookup.
    QPalette palette;
    QColor background;
    QColor frame;
    QColor accent;
    QBrush alphaBackground;
    QBrush marchingAnts;
    Material material;
    // Set by `init`: this store restored the default material from the
    // platform settings and writes it back when destroyed.
    bool keepsMaterial = false;
};

// The application object saves the settings when its quit sequence begins.
Settings::Settings(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

// An edit can have been joined several times, and each pass leaves it once, until the installed
// function sets m_materialEdit to null: two open beginMaterialEdit calls take two passes. Testing
// for an installed `end` inside the condition matters, since without one the pointer would never
// change and the loop would not finish.
Settings::~Settings()
{
    // An edit left open gives its undo capture back before the store goes.
    while (m_materialEdit && materialEditing().end)
        endMaterialEdit();
    if (d->keepsMaterial) {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        store.setValue(QStringLiteral("material"), QVariant::fromValue(d->material));
        store.endGroup();
        store.sync();
    }
}

// Loads with overriding off, so a key that already exists keeps its value. The signal goes out
// after the palette has been rebuilt, and not at all when the file cannot be opened or parsed.
bool Settings::loadFromFile(const QString& path)
{
    if (!loadFile(path, false))
        return false;
    emit settingsChanged();
    return true;
}

bool Settings::loadFile(const QString& path, bool allowOverride)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Taken before the append, so it equals the new record's index: 0 for the first file, 1 for
    // the second.
    const qint32 source = qint32(d->files.size());
    d->files.append({path, false});

    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A syntax error gives a null document, and a top-level array is refused as well. The record
    // added above stays with `parsed` false: later indices still match, and saveToFiles passes
    // over this file.
    if (!document.isObject()) {
        qCWarning(lcCore) << "Json could not be parsed.";
        return false;
    }
    d->files.last().parsed = true;

    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QByteArray key = it.key().toLatin1();
        // This also holds for keys that setValue created before the file was read, not just for
        // those of earlier files.
        if (!allowOverride && d->entries.contains(key)) {
            qCWarning(lcCore).noquote() << QStringLiteral("Setting '") + keyText(key)
                                        + QStringLiteral("' cannot be overridden.");
            continue;
        }
        bool ok = false;
        const SettingData data = jsonToSetting(it.value().toObject(), source, &ok);
        if (ok)
            d->entries.insert(key, data);
        else
            qCWarning(lcCore).noquote() << QStringLiteral("Could not insert '") + keyText(key)
                                        + QStringLiteral("'  value: ") + debugText(data.value);
    }
    // Called once after the loop, so the palette is built from the complete file instead of once
    // per entry.
    settingsDidChange();
    return true;
}

// Restores the default material and takes the drag scales from the table. Setting the flag first
// is what makes the destructor write the material back.
void Settings::init()
{
    d->keepsMaterial = true;
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    const QVariant stored = store.value(QStringLiteral("material"));
    store.endGroup();
    // On a first run the key is absent and the variant is invalid, so its type differs and the
    // shipped pattern is used. The same happens when a value of another type is stored.
    if (stored.userType() == qMetaTypeId<Material>()) {
        d->material = stored.value<Material>();
    } else {
        // The default material fills and strokes with the shipped pattern.
        const QImage image(QStringLiteral(":/resources/default-pattern.png"));
        // If the image cannot be loaded, the default-constructed material stays in place.
        if (!image.isNull()) {
            Pattern pattern;
            pattern.setRaster(Raster(image, true));
            Material material;
            material.setFillPattern(pattern);
            material.setStrokePattern(pattern);
            d->material = material;
        }
    }
    // The scales are copied here and not looked up again, so a later setValue on these keys leaves
    // parameterScale as it was.
    d->scaleIncrease = getValue("krel.settings.parameter.scale.increase", 2.5).toDouble();
    d->scaleDecrease = getValue("krel.settings.parameter.scale.decrease", 0.25).toDouble();
}

void Settings::initPostPlugins() {}

// The fallback is used only for an absent key; a stored value is returned as it is, even if it is
// an invalid variant.
QVariant Settings::getValue(const QByteArray& key, const QVariant& fallback) const
{
    auto it = d->entries.constFind(key);
    return it == d->entries.constEnd() ? fallback : it->value;
}

QColor Settings::getColor(const QByteArray& key) const
{
    auto it = d->entries.constFind(key);
    if (it == d->entries.constEnd())
        return QColor();
    // value<QColor>() takes a stored colour directly and converts names.
    return it->value.value<QColor>();
}

// A new key gets source -1 and no type, so saveToFiles leaves it out. An existing entry keeps its
// type and source and only its value changes, which is how an edited setting returns to its file.
// Setting an equal value does nothing, so no listener is woken. The palette is rebuilt before the
// signal, so receivers already see the new colours.
void Settings::setValue(const QByteArray& key, const QVariant& value)
{
    auto it = d->entries.find(key);
    if (it == d->entries.end()) {
        SettingData data;
        data.value = value;
        d->entries.insert(key, data);
    } else {
        if (it->value == value)
            return;
        it->value = value;
    }
    settingsDidChange();
    emit valueChanged(key, value);
}

bool Settings::exists(const QByteArray& key) const
{
    return d->entries.contains(key);
}

int Settings::size() const
{
    return d->entries.size();
}

double Settings::parameterScale(Qt::KeyboardModifiers modifiers) const
{
    if (modifiers & Qt::AltModifier)
        return d->scaleDecrease;
    if (modifiers & Qt::ControlModifier)
        return d->scaleIncrease;
    return 1.0;
}

// Inserts behind each page whose order is at least as high, so the list runs from high to low and
// equal orders keep their registration order. With orders 10 and 5 present, a page of order 7
// lands between them, and another of order 5 goes last.
void Settings::registerSettingsPage(const QByteArray& id, PageFactory factory, int order)
{
    int at = 0;
    while (at < d->pages.size() && d->pages[at].order >= order)
        ++at;
    d->pages.insert(at, Impl::Page{id, std::move(factory), order});
}

QVector<VariableInfo> Settings::variablePresets() const
{
    return {
        {VariableDouble, PointComponent, QStringLiteral("thickness")},
        {VariableDouble, PointComponent, QStringLiteral("offset")},
        {VariableInt, PointComponent, QStringLiteral("decoration")},
        {VariableColor, PathComponent, QStringLiteral("color")},
    };
}

QList<QByteArray> Settings::pageIds() const
{
    QList<QByteArray> ids;
    for (const auto& page : d->pages)
        ids.append(page.id);
    return ids;
}

// Runs the factory on each call and hands its result on without keeping it. The first page with
// the id is used; an unknown id or an empty factory gives null.
SettingsPage* Settings::pageForId(const QByteArray& id) const
{
    for (const auto& page : d->pages) {
        if (page.id == id)
            return page.factory ? page.factory() : nullptr;
    }
    return nullptr;
}

// Splits the table by `source` and rewrites each parsed file from the entries that carry its
// index. A file that fails is logged and the loop goes on, so one unwritable path does not stop
// the others from being saved.
void Settings::saveToFiles()
{
    for (int i = 0; i < d->files.size(); ++i) {
        const Impl::LoadedFile& loaded = d->files[i];
        if (!loaded.parsed)
            continue;
        QJsonObject object;
        for (auto it = d->entries.constBegin(); it != d->entries.constEnd(); ++it) {
            if (it->source == i)
                object.insert(keyText(it.key()), settingToJson(it.value()));
        }
        // Written whole or not at all: a crash or a full disk mid-write
        // must not leave the user's settings truncated.
        QSaveFile file(loaded.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            qCDebug(lcCore).noquote() << QStringLiteral("Could not open file: ") + loaded.path;
            continue;
        }
        const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
        // The commit is tried only if every byte was accepted, because || stops at a short write.
        // Cancelling then discards the pending output, so a partial one does not replace the
        // existing file.
        if (file.write(bytes) != bytes.size() || !commitSaveFile(file)) {
            file.cancelWriting();
            qCWarning(lcCore).noquote() << QStringLiteral("Could not write file: ") + loaded.path;
        }
    }
}

void Settings::installMaterialEditing(const MaterialEditing& editing)
{
    materialEditing() = editing;
}

// The pointer is passed by reference because the installed function creates the edit and stores it
// there; this class reads m_materialEdit but does not assign it after construction.
void Settings::beginMaterialEdit()
{
    if (materialEditing().begin)
        materialEditing().begin(m_materialEdit);
}

void Settings::endMaterialEdit()
{
    if (materialEditing().end)
        materialEditing().end(m_materialEdit);
}

void Settings::applyMaterialToSelection(const Material& material)
{
    if (materialEditing().apply)
        materialEditing().apply(m_materialEdit, material);
}

Material Settings::material() const
{
    return d->material;
}

// The selection is changed before the signal is sent, so receivers find both the stored material
// and the nodes up to date.
void Settings::setMaterial(const Material& material, bool applyToSelection)
{
    d->material = material;
    if (applyToSelection)
        applyMaterialToSelection(d->material);
    emit materialDidUpdate(d->material);
}


// ---- theme -------------------------------------------------------------

void Settings::settingsDidChange()
{
    // The style sheet is only marked, since several changes may come before anyone asks for it;
    // the palette is rebuilt now because its getters return the cached copy.
    d->stylesheetOutOfDate = true;
    rebuildPalette();
}

// QPalette::All gives the active, inactive and disabled groups the same colours. The frame colour
// is cached but has no palette role here, so it is available through frameColor alone.
void Settings::rebuildPalette()
{
    d->background = getColor("krel.settings.ui.color.window_background");
    d->frame = getColor("krel.settings.ui.color.window_frame");
    d->accent = getColor("krel.settings.ui.color.accent");
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(d->background));
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(d->background));
    palette.setBrush(QPalette::All, QPalette::WindowText,
                     QBrush(getColor("krel.settings.ui.color.window.text")));
    palette.setBrush(QPalette::All, QPalette::Text,
                     QBrush(getColor("krel.settings.ui.color.parameter.text")));
    palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(d->accent));
    d->palette = palette;
}

// The added newline keeps the last line of one text from running into the first line of the next.
void Settings::appendStylesheet(const QString& text)
{
    d->rawStylesheet += text + QLatin1Char('\n');
    d->stylesheetOutOfDate = true;
    emit settingsChanged();
}

// Copies the text and replaces each [[key]] with the setting's value as a string; an unknown key
// leaves nothing in its place. With k set to 12, "a: [[k]];" has its opening at 3 and its closing
// at 6, so the key is "k", scanning resumes at 8 and the result is "a: 12;". On an error the
// result is empty, and `error`, which may be null, is set to true.
QString Settings::injectSettings(const QString& text, bool* error) const
{
    bool failed = false;
    QString result;
    int p = 0;
    for (;;) {
        const int open = text.indexOf(QLatin1String("[["), p);
        if (open < 0) {
            result += text.midRef(p);
            break;
        }
        result += text.midRef(p, open - p);
        const int close = text.indexOf(QLatin1String("]]"), open + 1);
        if (close < 0) {
            qCWarning(lcCore).noquote()
                << QStringLiteral("error parsing stylesheet, no closing bracket after position: ")
                       + QString::number(open + 2);
            if (error)
                *error = true;
            return QString();
        }
        const QByteArray key = text.mid(open + 2, close - open - 2).toLatin1();
        auto it = d->entries.constFind(key);
        if (it != d->entries.constEnd())
            result += it->value.toString();
        p = close + 2;
    }
    // Catches a stray closing pair, which the loop copies like ordinary text. The check runs on
    // the finished text, so a setting whose own value contains a double bracket is refused too.
    if (result.contains(QLatin1String("]]")) || result.contains(QLatin1String("[["))) {
        qCWarning(lcCore) << "error parsing stylesheet, mismatched brackets.";
        failed = true;
        result.clear();
    }
    if (error)
        *error = failed;
    return result;
}

// Fills the placeholders only when something has changed since the last call. A failed result is
// cached as well: the sheet stays empty, without a repeated warning, until a setting or the raw
// text changes.
QString Settings::globalStylesheet()
{
    if (d->stylesheetOutOfDate) {
        d->injectedStylesheet = injectSettings(d->rawStylesheet, nullptr);
        d->stylesheetOutOfDate = false;
    }
    return d->injectedStylesheet;
}

QPalette Settings::palette() const
{
    return d->palette;
}

QColor Settings::backgroundColor() const
{
    return d->background;
}

QColor Settings::frameColor() const
{
    return d->frame;
}

QColor Settings::accentColor() const
{
    return d->accent;
}

// The shared brushes are drawn on first use: drawing needs the GUI
// application, and the store itself (reading and writing settings files)
// does not.
QBrush Settings::alphaBackgroundBrush() const
{
    // A default-built brush has the style NoBrush and one made from a pixmap does not, so the
    // style itself tells whether the tile has been drawn.
    if (d->alphaBackground.style() == Qt::NoBrush)
        d->alphaBackground = QBrush(alphaBackgroundTile());
    return d->alphaBackground;
}

QBrush Settings::marchingAntsBrush() const
{
    if (d->marchingAnts.style() == Qt::NoBrush)
        d->marchingAnts = QBrush(marchingAntsTile());
    return d->marchingAnts;
}

// Draws one tile of 45-degree stripes that joins its neighbours when repeated; an empty or
// negative size gives an empty brush. A 10 by 10 tile with thickness 4 gets bars 20 long and 4
// high starting at y -2, which centres them on their axis. Fractions are cut off, so thickness 3
// starts at y -1 and covers -1 to 2.
QBrush Settings::createHashBrush(const QColor& stripe, const QSize& tile, double thickness,
                                 const QColor& background)
{
    const int w = tile.width();
    const int h = tile.height();
    if (w <= 0 || h <= 0)
        return QBrush();
    QPixmap pixmap(w, h);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripe);
    const double length = 2.0 * std::max(w, h);
    const double y = std::trunc(-thickness * 0.5);
    const double height = std::trunc(thickness);

    painter.translate(w * 0.5, h * 0.5);
    painter.rotate(45);
    painter.drawRect(QRectF(-w, y, length, height));

    // The two remaining bars go through the bottom-left and top-right corners and fill in the
    // edges of the neighbouring tiles' stripes.
    const double x = std::trunc(-w * 0.5);
    painter.resetTransform();
    painter.translate(0, h);
    painter.rotate(45);
    painter.drawRect(QRectF(x, y, length, height));

    painter.resetTransform();
    painter.translate(w, 0);
    painter.rotate(45);
    painter.drawRect(QRectF(x, y, length, height));
    // Painting has to be finished before the pixmap is handed to the brush.
    painter.end();
    return QBrush(pixmap);
}

QBrush Settings::createCheckerboardBrush(const QColor& first, const QSize& tile,
                                         const QColor& second)
{
    const int w = tile.width();
    const int h = tile.height();
    if (w <= 0 || h <= 0)
        return QBrush();
    QPixmap pixmap(w, h);
    pixmap.fill(first);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(second);
    // Halves are rounded down: a 10 by 10 tile gets two 5 by 5 squares, while a 7 by 7 tile gets
    // two of 3 by 3 and its last row and column keep the colour `first`.
    const int hw = w / 2;
    const int hh = h / 2;
    painter.drawRect(0, 0, hw, hh);
    painter.drawRect(hw, hh, hw, hh);
    painter.end();
    return QBrush(pixmap);
}

} // namespace krel

#pragma once
// Help pages and the interaction hint. Scaffolding: only the hint is kept;
// the page tables come with the help manager proper.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

namespace krel {

class HintOption
{
public:
    HintOption() = default;
    HintOption(const QString& text, const QKeySequence& keys) : m_text(text), m_keys(keys) {}
    bool operator==(const HintOption& other) const
    {
        return m_text == other.m_text && m_keys == other.m_keys;
    }

private:
    QString m_text;
    QKeySequence m_keys;
};

struct HelpHint {
    QList<HintOption> options;
    int value = -1;
    bool operator==(const HelpHint& other) const { return options == other.options; }
};

class HelpManager : public QObject
{
    Q_OBJECT
public:
    explicit HelpManager(QObject* parent = nullptr) : QObject(parent) {}

    void init() {}
    HelpHint hint() const { return m_hint; }

    void setHint(const HelpHint& hint)
    {
        if (hint.options == m_hint.options)
            return;
        m_hint = hint;
        emit hintsChanged(m_hint);
    }
    void clearHint()
    {
        m_hint = HelpHint();
        emit hintsCleared();
    }

signals:
    void hintsChanged(krel::HelpHint hint);
    void hintsCleared();

private:
    HelpHint m_hint;
};

} // namespace krel

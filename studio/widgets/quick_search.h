#pragma once
// A full-screen overlay where the user types part of a node kind's name,
// moves through the matches with the arrow keys and presses Return to add
// a node of the chosen kind to the active scene. Before anything is typed
// it lists the kinds chosen most recently. It holds the keyboard override
// for its whole life, so shortcuts and panel keys stay off meanwhile; it
// deletes itself when closed.

#include "studio/plugins/node_information.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace krel {

// One row of the overlay: a node kind, or a command to run instead.
class QuickSearchResult : public QWidget
{
    Q_OBJECT
public:
    enum ResultType : int { NodeResult = 0, CommandResult = 1 };

    QuickSearchResult(const QString& name, const QString& term, const QByteArray& id, ResultType type,
                      QWidget* parent = nullptr);
    QuickSearchResult(const NodeInformation& info, const QString& term, QWidget* parent = nullptr);

    QByteArray id() const { return m_id; }
    const NodeInformation& info() const { return m_info; }
    ResultType resultType() const { return m_type; }
    // The name with the first occurrence of the term, ignoring case, in red.
    QString labelText() const;
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }
    void setIsActive(bool active);

    QSize sizeHint() const override;

    static QString highlighted(const QString& name, const QString& term);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_id;
    NodeInformation m_info;
    ResultType m_type = NodeResult;
    QLabel* m_label = nullptr;
    bool m_active = false;
    bool m_hovered = false;
};

class QuickSearch : public QWidget
{
    Q_OBJECT
public:
    explicit QuickSearch(QWidget* parent = nullptr);
    ~QuickSearch() override;

    QSize sizeHint() const override;

    QLineEdit* searchField() const { return m_field; }
    QVector<QuickSearchResult*> results() const { return m_results; }
    QuickSearchResult* activeResult() const { return m_active; }
    QList<QByteArray> recentNodes() const { return m_recent; }

    // The node kinds whose display name holds the text, ignoring case (two
    // letters at least), in alphabetical order of display name.
    static QVector<NodeInformation> matches(const QString& text);

    void fillWithRecent();
    void makeActive(QuickSearchResult* result);
    void nextResult();
    void previousResult();
    void selectResult();

public slots:
    void textEdited(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void addResult(QuickSearchResult* result);

    QuickSearchResult* m_active = nullptr;
    QVector<QuickSearchResult*> m_results;
    QList<QByteArray> m_recent;
    QLineEdit* m_field = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QVBoxLayout* m_panel = nullptr;
    QSize m_screenSize = QSize(-1, -1);
    QMetaObject::Connection m_focusHold;
};

} // namespace krel

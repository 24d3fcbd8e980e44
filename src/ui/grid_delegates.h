#pragma once
// How the grids of the main window draw their cells: every text word-wrapped and centred, the
// object list's status column as a link, the sensor list's progress bars, and a label that can be
// clicked.
#include <QLabel>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace tv::ui {

// Roles the grids keep beyond the text.
enum GridRole : int {
    kStatusRole = Qt::UserRole + 1,  // the object status (uint8)
    kBarRole,                        // the sensor row has a bar: its text
    kBarRangeRole,
    kBarPositionRole,
    kBarColourRole,
    kAliasRole,  // what the identifier cell shows under its bar
};

class CentredDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    void setUnselectableFirstRow(bool on) { unselectableFirstRow_ = on; }

  private:
    bool unselectableFirstRow_ = false;
};

// The status column of the object list: the highlight colour, red for status 3, underlined
// while the mouse is over it; in the selected row the button-face colour.
class ObjectGridDelegate : public CentredDelegate {
  public:
    ObjectGridDelegate(int statusColumn, std::function<int()> hoveredRow, QObject* parent)
        : CentredDelegate(parent),
          statusColumn_(statusColumn),
          hoveredRow_(std::move(hoveredRow)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int statusColumn_;
    std::function<int()> hoveredRow_;
};

// What a bar says: its status, and what the cell shows under it where that is not its own text
// (the signal level while reading).
QString BarText(const QString& status, const QString& shown, const QString& own);

// The identifier column of the sensor list: during a reading a progress bar with its status text
// over it, legible however narrow the column and whatever the bar's colour.
class SensorGridDelegate : public CentredDelegate {
  public:
    using CentredDelegate::CentredDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A one-line label that gives up width before anything else does: too narrow, it shows its text cut
// with "…" and the whole text as its hint. In a toolbar it thus stays in sight instead of going
// behind the toolbar's "»".
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr) : ElidedLabel(QString(), parent) {}
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // Whether the whole text fits.
    bool whole() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

class ClickableLabel : public ElidedLabel {
    Q_OBJECT
  public:
    using ElidedLabel::ElidedLabel;
    // Drawn as a link (highlight colour, hand cursor, underlined under the mouse) while active.
    void setActive(bool active);
    bool active() const { return active_; }

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    void underline(bool on);
    bool active_ = false;
};

}  // namespace tv::ui

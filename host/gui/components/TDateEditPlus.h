#pragma once

#include "components/DateEditLayout.h"
#include "host_export.h"

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;

// Date edit: a masked line edit laid out from the locale's short date format, with up/down
// buttons. With ShowDia false it holds a month (month and year only) and steps whole months.
class HOST_EXPORT TDateEditPlus : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ShowDia READ ShowDia WRITE setShowDia)
    Q_PROPERTY(bool SaveTime READ SaveTime WRITE setSaveTime)
    Q_PROPERTY(QColor ValidDateColor READ ValidDateColor WRITE setValidDateColor)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QStringList WeekDayNames READ WeekDayNames WRITE setWeekDayNames)

public:
    explicit TDateEditPlus(QWidget *parent = nullptr);

    bool ShowDia() const { return m_showDia; }
    void setShowDia(bool show);
    // Kept for the screens' settings; a date edit holds no time here.
    bool SaveTime() const { return m_saveTime; }
    void setSaveTime(bool save) { m_saveTime = save; }
    QColor ValidDateColor() const { return m_validDateColor; }
    void setValidDateColor(const QColor &color);
    QColor Color() const { return m_color; }
    void setColor(const QColor &color);
    // Kept for the screens' settings; the edit shows no weekday.
    QStringList WeekDayNames() const { return m_weekDayNames; }
    void setWeekDayNames(const QStringList &names) { m_weekDayNames = names; }

    void SetDate(const QDate &date);
    // The date shown (the 1st of the month without ShowDia); invalid when empty or malformed.
    QDate Date() const;
    QDate GetPrimDia() const;
    QDate GetUltDia() const;
    // Raises through MensErro when the edit holds an invalid date; an empty edit passes.
    void CheckValidDate() const;

    // The text shown, or an empty text when no digit has been typed.
    QString Text() const;
    QString text() const { return Text(); }
    bool isEmpty() const;
    void clear();

    // One step up (+1) or down (-1): a month without ShowDia, else a day. An empty edit starts
    // from today.
    void stepBy(int steps);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    // The focus moved from the edit to another control of the same screen (not to another
    // window, screen or popup, nor away from a screen that closes).
    void exited();
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    void updateTextColor();

    QLineEdit *m_edit = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    DateEditLayout m_layout;
    bool m_showDia = true;
    bool m_saveTime = false;
    QColor m_validDateColor;
    QColor m_color;
    QColor m_normalTextColor;
    QStringList m_weekDayNames;
};

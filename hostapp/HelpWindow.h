#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QTextBrowser;

namespace Ui {
class HelpWindow;
}

// The shell's help window: the planner's guide (Markdown, its pictures beside it), opened at a
// screen's section and left open beside the screens. Esc or "Fechar" closes it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);
    ~HelpWindow() override;

    // Shows the guide at the first heading that holds section (the whole guide from its top when
    // none does); false when the file cannot be read, which the window then says.
    bool showGuide(const QString &path, const QString &section, const QString &title);
    // The heading at the top of the window; empty when none is.
    QString headingShown() const;

    QTextBrowser *browser() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void present();
    void scrollToSection(const QString &section);

    std::unique_ptr<Ui::HelpWindow> m_ui;
    QString m_path;
};

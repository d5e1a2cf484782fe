/*
 * Shows a Markdown guide in a text browser and keeps it loaded from one call to the next.
 * showGuide reads the file when needed, brings the window up through present and then has
 * scrollToSection move the text. That order matters: a text browser lays its document out to its
 * own width, so positions are measured once the window is shown. headingShown goes the other way
 * and works out from the scrolled view which heading stands at the top.
 */
#include "hostapp/HelpWindow.h"

#include "ui_HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(std::make_unique<Ui::HelpWindow>())
{
    m_ui->setupUi(this);
    m_ui->btnBotoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QWidget::close);
    // boundedTo only shrinks: on a screen with 1000 usable pixels of height the window gets at
    // most 900, and a smaller form keeps its size.
    if (const QScreen *screen = QApplication::primaryScreen())
        resize(size().boundedTo(screen->availableSize() * 9 / 10));
}

HelpWindow::~HelpWindow() = default;

QTextBrowser *HelpWindow::browser() const
{
    return m_ui->txtGuia;
}

bool HelpWindow::showGuide(const QString &path, const QString &section, const QString &title)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ajuda") : title);
    // The same path is not read again, so changes to the file while it is shown do not appear. A
    // failed read clears m_path because the error text makes the document non-empty; the next call
    // then tries the file again.
    if (path != m_path || m_ui->txtGuia->document()->isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_path.clear();
            m_ui->txtGuia->setPlainText(
                QStringLiteral("O guia do planejador não pôde ser lido em \"%1\".").arg(path));
            present();
            return false;
        }
        // The pictures are named relative to the guide.
        m_ui->txtGuia->setSearchPaths({QFileInfo(path).absolutePath()});
        // The closing slash makes the last folder part of the base: without it, "img.png" against
        // "/a/docs" would resolve to "/a/img.png".
        m_ui->txtGuia->document()->setBaseUrl(
            QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
        m_ui->txtGuia->setMarkdown(QString::fromUtf8(file.readAll()));
        m_path = path;
    }
    present();
    scrollToSection(section);
    return true;
}

void HelpWindow::present()
{
    // A modal window (the report) blocks every other window: asked from one, the guide comes
    // above it, modal too; asked from a screen, it stays beside the screens.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        // Qt applies a changed modality to a visible window only after it has been hidden and
        // shown again.
        hide();
        setWindowModality(wanted);
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::scrollToSection(const QString &section)
{
    QTextDocument *document = m_ui->txtGuia->document();
    // The first block is also the answer for an empty section or one that no heading holds.
    QTextBlock target = document->begin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The match is case-sensitive and takes part of a heading, so the earliest heading
        // containing the text wins.
        if (block.blockFormat().headingLevel() > 0 && !section.isEmpty()
            && block.text().contains(section)) {
            target = block;
            break;
        }
    }
    // The cursor is placed first because that may scroll by itself, just far enough to make it
    // visible; the scroll bar value set afterwards has to win.
    m_ui->txtGuia->setTextCursor(QTextCursor(target));
    // The section's heading at the top of the window, not merely somewhere in it.
    const QRectF where = document->documentLayout()->blockBoundingRect(target);
    m_ui->txtGuia->verticalScrollBar()->setValue(int(where.top()));
}

QString HelpWindow::headingShown() const
{
    const QTextCursor top = m_ui->txtGuia->cursorForPosition(QPoint(4, 4));
    for (QTextBlock block = top.block(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            return block.text();
        // Blank blocks are passed over. Body text met before a heading means the view starts
        // inside a section, which counts as no heading.
        if (!block.text().trimmed().isEmpty())
            return QString();
    }
    return QString();
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

/*
 * Drives a report screen derived from TfrmDadosGerRel and checks its controls, bar layout,
 * handlers, keys, titles, outputs and closing. SetUp creates a ProbeReport for each test and loads
 * one row; its click overrides log themselves and then hand over to the base. Outputs open
 * scripted dialogs: a test queues the answers, clicks or triggers, and then reads
 * dialogs().shown() and the files in the scratch folder. The answers have to be queued first,
 * because the click runs through its dialogs before it returns.
 */
#include "ReportFixture.h"

#include "app/TApplication.h"
#include "context/HostSettings.h"
#include "dialogs/ModalResult.h"
#include "forms/TfrmDadosGerRel.h"
#include "net/TNetConnection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A report screen in the shape a module derives one: its own handlers in front of the base's.
class ProbeReport : public TfrmDadosGerRel
{
public:
    // One entry per handler run, such as "print by sbtPrint", so a test sees both which override
    // ran and which control sent it.
    QStringList log;
    std::function<void()> onOwnHandler;
    int activations = 0;

    void FormActivate(QObject *sender) override
    {
        TfrmDadosGerRel::FormActivate(sender);
        ++activations;
    }
    void sbtPrintClick(QObject *sender) override
    {
        own("print", sender);
        TfrmDadosGerRel::sbtPrintClick(sender);
    }
    void sbtPreviewClick(QObject *sender) override
    {
        own("preview", sender);
        TfrmDadosGerRel::sbtPreviewClick(sender);
    }
    void sbtSalvarComoClick(QObject *sender) override
    {
        own("save as", sender);
        TfrmDadosGerRel::sbtSalvarComoClick(sender);
    }
    void mnuSalvarTextoClick(QObject *sender) override
    {
        own("save as text", sender);
        TfrmDadosGerRel::mnuSalvarTextoClick(sender);
    }

protected:
    QHash<QString, QString> reportParameters() override { return releaseParameters(); }

private:
    // Each click override calls this before the base, so the hook sees the state from before this
    // output's dialogs. The sender's object name is read without a check, so these handlers need a
    // sender that is not null.
    void own(const char *name, QObject *sender)
    {
        log << QString::fromLatin1(name) + QStringLiteral(" by ") + sender->objectName();
        if (onOwnHandler)
            onOwnHandler();
    }
};

class TfrmDadosGerRelTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        TApplication::instance().CreateForm(form);
        ASSERT_TRUE(form);
        form->setReportCode(QStringLiteral("CDP31401"));
        form->setScreenCode(QStringLiteral("CDP31401"));
        form->setDataSource(&m_source);
        // The second argument is the title the rows carry; it is the first line of a text output
        // until the user chooses another.
        loadRows({{"0001", "0001", "Filial Um", "00001", "Almoço", 9, 8}},
                 QStringLiteral("Liberação de cardápio"));
    }

    // Looks a control up by object name at any depth, and gives null when the name is missing or
    // belongs to another type. This checks the names themselves, which the form's public members
    // would not show.
    template<class T>
    T *child(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }

    // Turns null by itself when the form is destroyed, which is how the last test tells closing
    // from freeing.
    QPointer<ProbeReport> form;
};

// No two controls overlap and every one lies within the bar.
void expectCleanBar(const QWidget *bar, const char *when)
{
    QList<QWidget *> controls;
    for (QWidget *control : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Works on a form that is not shown yet, where isVisible() would be false for every
        // control: a control is left out when it was itself hidden, as the release button is after
        // hide().
        if (control->isVisibleTo(bar->window()) || !control->isHidden())
            controls << control;
    }
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a = controls.at(i)->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(a))
            << when << ": " << controls.at(i)->objectName().toStdString() << " clipped";
        // Starting at i + 1 takes each pair once. Controls that only touch pass: one at x 137 and
        // 21 wide covers 137 to 157, so a neighbour at 158 does not intersect it.
        for (int j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(a.intersects(controls.at(j)->geometry()))
                << when << ": " << controls.at(i)->objectName().toStdString() << " overlaps "
                << controls.at(j)->objectName().toStdString();
        }
    }
}

TEST_F(TfrmDadosGerRelTest, HasTheBaseReportScreensParts)
{
    for (const char *name : {"lblCodTela", "lblCodRel"})
        ASSERT_NE(child<QLabel>(name), nullptr) << name;
    EXPECT_EQ(form->lblCodRel->text(), QStringLiteral("CDP31401"));
    EXPECT_EQ(form->lblCodTela->text(), QStringLiteral("CDP31401"));
    EXPECT_NE(child<QGroupBox>("grbDadosRel"), nullptr);
    for (const char *name : {"sbtPrint", "sbtPreview", "sbtSalvarComo", "sbtCancel"}) {
        QToolButton *button = child<QToolButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->parentWidget(), form->panBotoes) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(form->panHelp->parentWidget(), form->panBotoes);
    ASSERT_NE(form->sbtSalvarComo->menu(), nullptr);
    EXPECT_TRUE(form->sbtSalvarComo->menu()->actions().contains(child<QAction>("mnuSalvarTexto")));

    QComboBox *titles = child<QComboBox>("cbbTitulo");
    ASSERT_NE(titles, nullptr);
    EXPECT_FALSE(titles->isEditable());
    EXPECT_EQ(titles->count(), 1) << "one entry from the definition";
    EXPECT_EQ(titles->currentText(), QStringLiteral("Liberação de cardápio"));

    EXPECT_NE(child<TMessages>("msgPadrao"), nullptr);
    EXPECT_NE(child<TMessages>("msgMensagens"), nullptr);
    EXPECT_NE(child<TNetConnection>("netQRDesign"), nullptr);
    ASSERT_NE(child<QMenu>("ppmEditReport"), nullptr);
    EXPECT_EQ(form->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(form->isModal());
}

TEST_F(TfrmDadosGerRelTest, TheBarStaysCleanInBothLayoutsOfADerivedScreen)
{
    expectCleanBar(form->panBotoes, "base");

    // A derived screen's release button before the help panel and the cancel button.
    auto *release = new QToolButton(form->panBotoes);
    release->setObjectName(QStringLiteral("btnLiberar"));
    // The button covers 137 to 157, which leaves 16 free pixels before the help panel at 174. The
    // bar grows to 249 so that the cancel button at 209 has 40 pixels to its end.
    release->setGeometry(137, 0, 21, 21);
    form->panHelp->move(174, form->panHelp->y());
    form->sbtCancel->move(209, form->sbtCancel->y());
    form->panBotoes->resize(249, form->panBotoes->height());
    expectCleanBar(form->panBotoes, "with the release button");
    EXPECT_FALSE(form->panBotoes->geometry().intersects(form->lblCodTela->geometry()));
    EXPECT_FALSE(form->panBotoes->geometry().intersects(form->lblCodRel->geometry()));
    EXPECT_TRUE(form->rect().contains(form->lblCodRel->geometry()));

    // Without it, the two trailing controls move back to 138 and 172.
    release->hide();
    const QList<QWidget *> trailing = form->trailingBarControls();
    // The order matters as much as the count: the first goes to 138 and the second to 172, so a
    // swapped list would put the cancel button before the help panel.
    ASSERT_EQ(trailing.size(), 2);
    EXPECT_EQ(trailing.at(0), form->panHelp);
    EXPECT_EQ(trailing.at(1), form->sbtCancel);
    // 138 lies inside the hidden button's 137 to 157, so this layout passes only because
    // expectCleanBar leaves hidden controls out.
    trailing.at(0)->move(138, trailing.at(0)->y());
    trailing.at(1)->move(172, trailing.at(1)->y());
    expectCleanBar(form->panBotoes, "release button hidden");

    EXPECT_EQ(form->reportButton(), form->sbtPreview);
}

// A report whose code is the screen's shows it once; a report of another code shows both.
TEST_F(TfrmDadosGerRelTest, TheCodeStandsOnceWhenReportAndScreenShareIt)
{
    // Shown first, because isVisible() is false for every child of a window that is not.
    form->show();
    EXPECT_TRUE(form->lblCodTela->isVisible());
    EXPECT_FALSE(form->lblCodRel->isVisible());
    // Each setter has to compare the codes again: here the report's code moves away from the
    // screen's, and below the screen's code catches up and hides the label.
    form->setReportCode(QStringLiteral("CDP31402"));
    EXPECT_TRUE(form->lblCodTela->isVisible());
    EXPECT_TRUE(form->lblCodRel->isVisible());
    form->setScreenCode(QStringLiteral("CDP31402"));
    EXPECT_FALSE(form->lblCodRel->isVisible());
}

TEST_F(TfrmDadosGerRelTest, FormHeightIsTheOuterHeight)
{
    // 96 comes last, since the check after the loop reads the height the loop leaves behind.
    for (const int height : {165, 96}) {
        form->setFormHeight(height);
        EXPECT_EQ(form->formHeight(), height);
        EXPECT_EQ(form->height(), height - TfrmDadosGerRel::nonClientHeight);
    }
    // At 96 the title list still shows whole.
    EXPECT_LE(form->cbbTitulo->mapTo(form.data(), QPoint(0, form->cbbTitulo->height())).y(),
              form->height());
}

TEST_F(TfrmDadosGerRelTest, ADerivedHandlerRunsInPlaceOfTheBaseOneAndCallsItLast)
{
    struct Case
    {
        // Serves as message and as the expected log entry: own() joins "print", " by " and the
        // sender's "sbtPrint".
        const char *name;
        std::function<void()> click;
        DialogKind kind;
    };
    const QList<Case> cases = {
        {"print by sbtPrint", [this] { form->sbtPrint->click(); }, DialogKind::Print},
        {"preview by sbtPreview", [this] { form->sbtPreview->click(); }, DialogKind::Preview},
        {"save as by sbtSalvarComo", [this] { form->sbtSalvarComo->click(); },
         DialogKind::FileSave},
        {"save as text by mnuSalvarTexto", [this] { form->mnuSalvarTexto->trigger(); },
         DialogKind::FileSave},
    };
    for (const Case &c : cases) {
        dialogs().clear();
        form->log.clear();
        // Stays -1 when the hook never runs, which a starting value of 0 would hide.
        int shownBefore = -1;
        form->onOwnHandler = [&] {
            shownBefore = int(dialogs().shown().size());
        };
        // Cancelling stops each output at its first dialog, so one dialog shown means one run of
        // the base handler.
        DialogAnswer cancel;
        cancel.result = mrCancel;
        dialogs().expect(c.kind, cancel);
        c.click();
        EXPECT_EQ(form->log, QStringList(QString::fromLatin1(c.name))) << "once, the derived one";
        EXPECT_EQ(shownBefore, 0) << c.name << ": the derived handler runs before the base's";
        ASSERT_EQ(dialogs().shown().size(), 1) << c.name << ": the base ran once";
        EXPECT_EQ(dialogs().shown().first().kind, c.kind) << c.name;
    }
}

TEST_F(TfrmDadosGerRelTest, EachOutputHasAKey)
{
    // Shortcuts reach only the active window, so the form has to be active before the keys are
    // sent.
    ASSERT_TRUE(showAndActivate(form));
    struct Case
    {
        QKeySequence key;
        const char *handled;
        DialogKind kind;
    };
    const QList<Case> cases = {
        {QKeySequence(Qt::CTRL | Qt::Key_P), "print by sbtPrint", DialogKind::Print},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), "preview by sbtPreview",
         DialogKind::Preview},
        {QKeySequence(Qt::CTRL | Qt::Key_S), "save as by sbtSalvarComo", DialogKind::FileSave},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "save as text by mnuSalvarTexto",
         DialogKind::FileSave},
    };
    for (const Case &c : cases) {
        form->log.clear();
        DialogAnswer cancel;
        cancel.result = mrCancel;
        dialogs().expect(c.kind, cancel);
        QTest::keySequence(form->cbbTitulo, c.key);
        EXPECT_EQ(form->log, QStringList(QString::fromLatin1(c.handled)))
            << c.key.toString().toStdString();
    }
}

TEST_F(TfrmDadosGerRelTest, TheContextEntryAddsATitleToTheList)
{
    QAction *entry = child<QAction>("mnuNovoTitulo");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(form->ppmEditReport->actions().contains(entry));

    // The blanks around the answer are dropped: the list gets "Cardápios de março" and selects it.
    dialogs().answerText(QStringLiteral("  Cardápios de março "));
    entry->trigger();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::TextInput);
    EXPECT_EQ(dialogs().shown().first().title, QStringLiteral("Título do relatório"));
    EXPECT_EQ(dialogs().shown().first().text, QStringLiteral("Informe o título do relatório:"));
    EXPECT_EQ(form->cbbTitulo->count(), 2);
    EXPECT_EQ(form->cbbTitulo->currentText(), QStringLiteral("Cardápios de março"));

    // Cancelled, empty, or already listed: no new entry.
    dialogs().answerCancel();
    entry->trigger();
    dialogs().answerText(QStringLiteral("   "));
    entry->trigger();
    // Moves off the first entry, so that index 0 at the end proves the repeated title selected the
    // entry already there.
    form->cbbTitulo->setCurrentIndex(1);
    dialogs().answerText(QStringLiteral("Liberação de cardápio"));
    entry->trigger();
    EXPECT_EQ(form->cbbTitulo->count(), 2);
    EXPECT_EQ(form->cbbTitulo->currentIndex(), 0);

    // The texts come from the catalogue a derived screen sets.
    form->msgPadrao->Lines = {"NovoCaption|Outro título", "NovoPrompt|Outro pedido:"};
    dialogs().clear();
    dialogs().answerCancel();
    entry->trigger();
    EXPECT_EQ(dialogs().shown().first().title, QStringLiteral("Outro título"));
    EXPECT_EQ(dialogs().shown().first().text, QStringLiteral("Outro pedido:"));
}

// The title the user chose in the list prints, whatever the rows name; entries the screen
// selects itself are no choice of the user's, and the rows' title stays.
TEST_F(TfrmDadosGerRelTest, TheTitleTheUserChosePrints)
{
    // Saves as text and gives the first line, which is the title. For an empty file value(0) gives
    // an empty string, so the comparison fails instead of reading past the end. A file name per
    // call keeps one output from standing in for another.
    auto printedTitle = [&](const char *file) {
        dialogs().answerSaveFile(scratch(file));
        form->mnuSalvarTexto->trigger();
        return fileLines(scratch(file)).value(0);
    };
    form->cbbTitulo->addItem(QStringLiteral("Posto pela tela"));
    // Index 1 is "Posto pela tela", selected by code, so the rows' title still prints.
    form->cbbTitulo->setCurrentIndex(1);
    EXPECT_EQ(printedTitle("screen.txt"), QStringLiteral("Liberação de cardápio"));

    dialogs().answerText(QStringLiteral("Cardápios de março"));
    form->mnuNovoTitulo->trigger();
    EXPECT_EQ(printedTitle("added.txt"), QStringLiteral("Cardápios de março"));
    dialogs().answerPreview(scratch("added.pdf"));
    form->sbtPreview->click();
    EXPECT_EQ(linesWith(pdfText(scratch("added.pdf")), QStringLiteral("março")).value(0),
              QStringLiteral("Cardápios de março"));

    // Picked in the list with the keyboard, as a user does.
    form->show();
    form->cbbTitulo->setFocus();
    // One step up from index 2 is index 1, the entry that did not print when code selected it;
    // picked by key, it does.
    QTest::keyClick(form->cbbTitulo, Qt::Key_Up);
    ASSERT_EQ(form->cbbTitulo->currentText(), QStringLiteral("Posto pela tela"));
    EXPECT_EQ(printedTitle("picked.txt"), QStringLiteral("Posto pela tela"));
}

// The guide sends the user to a right click anywhere in the window, the title list included.
TEST_F(TfrmDadosGerRelTest, ARightClickInTheWindowOffersNovoTitulo)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    for (QWidget *target :
         {static_cast<QWidget *>(form->cbbTitulo), static_cast<QWidget *>(form->lblTitulo),
          static_cast<QWidget *>(form->grbDadosRel)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent delivers at once, and Qt passes a context menu event that a widget does not
        // accept on to its parent, so a click on the label or the group box can reach the form.
        QApplication::sendEvent(target, &event);
        EXPECT_TRUE(form->ppmEditReport->isVisible());
        EXPECT_EQ(form->ppmEditReport->actions().value(0)->text(),
                  QStringLiteral("Novo título..."));
        // Closed each time, or the menu left open would make the next target pass.
        form->ppmEditReport->close();
    }
}

TEST_F(TfrmDadosGerRelTest, OutputsRenderTheDataSourceWithTheScreensCatalogue)
{
    dialogs().answerSaveFile(scratch("form.txt"));
    form->mnuSalvarTexto->trigger();
    const QStringList lines = fileLines(scratch("form.txt"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Liberação de cardápio"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Operador: PLAN")));

    // A file that cannot be written: its name in the message, and the screen goes on working.
    dialogs().clear();
    // The folder does not exist, so the write fails after the file dialog. That makes two dialogs
    // in one click, and both answers have to wait in the queue.
    dialogs().answerSaveFile(scratch("missing-folder/form.pdf"));
    dialogs().answerOk();
    form->sbtSalvarComo->click();
    ASSERT_EQ(dialogs().shown().size(), 2);
    EXPECT_TRUE(dialogs().shown().last().text.contains(scratch("missing-folder/form.pdf")));
    dialogs().answerSaveFile(scratch("form.pdf"));
    form->sbtSalvarComo->click();
    EXPECT_TRUE(pdfText(scratch("form.pdf")).contains(QStringLiteral("Almoço")));

    // A definition that is not there: the catalogue's text with the code and the folder, the
    // screen's own unless a derived screen sets another.
    form->setReportCode(QStringLiteral("CDP00000"));
    const QString folder = HostSettings::instance().reportsDir();
    struct Missing
    {
        QStringList catalogue; // empty: the base screen's own
        QString text;
    };
    // The base text comes first, because Lines set for the second case would stay on the form.
    // There the two '%s' marks are filled in order, the code and then the folder.
    const Missing missing[] = {
        {{},
         QStringLiteral("O arquivo contendo a definição do relatório de código 'CDP00000' não foi "
                        "encontrado no diretório '%1'.")
             .arg(folder)},
        {{QStringLiteral("Arq_Rel_Err|Sem '%s' em '%s'.")},
         QStringLiteral("Sem 'CDP00000' em '%1'.").arg(folder)},
    };
    for (const Missing &m : missing) {
        if (!m.catalogue.isEmpty())
            form->msgPadrao->Lines = m.catalogue;
        dialogs().clear();
        dialogs().answerOk();
        form->sbtPreview->click();
        ASSERT_EQ(dialogs().shown().size(), 1);
        EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
        EXPECT_EQ(dialogs().shown().first().text, m.text);
    }
}

TEST_F(TfrmDadosGerRelTest, ActivationRunsFormActivateAndCancelClosesWithoutFreeing)
{
    int activationsWhileOpen = -1;
    // Queued before ShowModal, which blocks until the form closes: the callback runs inside its
    // event loop and ends it by clicking cancel.
    QTimer::singleShot(0, form, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        activationsWhileOpen = form->activations;
        form->sbtCancel->click();
    });
    const int result = form->ShowModal();
    EXPECT_EQ(result, QDialog::Rejected);
    // At least one, since a window can be activated more than once while it is open.
    EXPECT_GE(activationsWhileOpen, 1);
    EXPECT_FALSE(form->isVisible());
    // Gives whatever the close left in the queue a chance to run before the pointer is read.
    processEvents();
    EXPECT_TRUE(form) << "the closed report stays with the application";
}

} // namespace

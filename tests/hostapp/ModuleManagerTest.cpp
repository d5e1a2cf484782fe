/*
 * Opens small fixture libraries through ModuleManager and checks which of their functions ran, and
 * how often. Each test installs copies into its own temporary folder and reads the counters
 * through EntryCounters, whose separate handle keeps the library mapped, so the counts go on
 * adding up after the manager has unloaded it. Failures are seen as error dialogs, whose answers
 * must be queued before open is called.
 */
#include "FixtureModules.h"
#include "GuiTestFixture.h"
#include "hostapp/ModuleManager.h"

#include "dialogs/DialogLayer.h"

namespace {

class ModuleManagerTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that could not be created.
        ASSERT_TRUE(m_modules.isValid());
    }
    FixtureModules m_modules;
};

TEST_F(ModuleManagerTest, ListsTheLibraryFilesOfTheFolder)
{
    // Beta is installed before Alpha, so the expected list also shows that the names come back
    // sorted and not in the order of creation.
    ASSERT_FALSE(
        m_modules.install(QStringLiteral("CountingModule"), QStringLiteral("Beta")).isEmpty());
    ASSERT_FALSE(
        m_modules.install(QStringLiteral("CountingModule"), QStringLiteral("Alpha")).isEmpty());
    ASSERT_FALSE(m_modules.writeFile(QStringLiteral("leia-me.txt"), "texto").isEmpty());
    ModuleManager manager(m_modules.dir());
    EXPECT_EQ(manager.availableModules(),
              (QStringList {QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_TRUE(manager.filePathOf(QStringLiteral("leia-me")).isEmpty());
    EXPECT_TRUE(manager.filePathOf(QStringLiteral("Alpha")).endsWith(QStringLiteral("/Alpha.so")));
    // A name may be given with or without its suffix; both lead to the same file.
    EXPECT_EQ(manager.filePathOf(QStringLiteral("Alpha.so")),
              manager.filePathOf(QStringLiteral("Alpha")));
}

// A file that cannot serve as a module is named in the message, and the shell goes on: a good
// module opens right after.
TEST_F(ModuleManagerTest, UnusableFilesAreReportedByNameAndTheShellGoesOn)
{
    // Three different failures: a file that is not a library, a library that lacks the IniProc
    // function, and a name for which no file is written at all.
    const struct
    {
        const char *module;
        const char *fixture; // null: a text file with a library's name
        const char *mentions;
    } cases[] = {
        {"X", nullptr, "X.so"},
        {"SemEntrada", "NoEntryModule", "IniProc"},
        {"Ausente", nullptr, "Ausente"},
    };
    const QString good = m_modules.install(QStringLiteral("CountingModule"), QStringLiteral("Bom"));
    ASSERT_FALSE(good.isEmpty());
    const EntryCounters counters(good);
    ASSERT_TRUE(counters.isValid());
    ASSERT_FALSE(
        m_modules.writeFile(QStringLiteral("X.so"), "isto não é uma biblioteca\n").isEmpty());
    ASSERT_FALSE(
        m_modules.install(QStringLiteral("NoEntryModule"), QStringLiteral("SemEntrada")).isEmpty());

    ModuleManager manager(m_modules.dir());
    int opened = 0;
    for (const auto &current : cases) {
        SCOPED_TRACE(current.module);
        // Clears the dialog of the previous row, since exactly one is expected for each.
        dialogs().clear();
        dialogs().answerOk();
        EXPECT_FALSE(manager.open(QLatin1String(current.module)));
        ASSERT_EQ(dialogs().shown().size(), 1);
        const ShownDialog &shown = dialogs().shown().constFirst();
        EXPECT_EQ(shown.kind, DialogKind::Error);
        EXPECT_TRUE(shown.text.contains(QLatin1String(current.module))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QLatin1String(current.mentions)))
            << shown.text.toStdString();
        EXPECT_FALSE(manager.loadedModules().contains(QLatin1String(current.module)));

        EXPECT_TRUE(manager.open(QStringLiteral("Bom")));
        ++opened;
        // The good module stays loaded between rows, so its count rises by one per row, to 1, 2
        // and 3.
        EXPECT_EQ(counters.iniProcCalls(), opened);
    }
}

TEST_F(ModuleManagerTest, InitializeRunsOnceIniProcEveryTimeFinalizeOnTheWayOut)
{
    const QString file =
        m_modules.install(QStringLiteral("CountingModule"), QStringLiteral("Contador"));
    // Declared outside the block below so that it outlives the manager; otherwise the count made
    // by the manager's destructor could not be read.
    const EntryCounters counters(file);
    ASSERT_TRUE(counters.isValid());
    {
        ModuleManager manager(m_modules.dir());
        EXPECT_TRUE(manager.open(QStringLiteral("Contador")));
        EXPECT_TRUE(manager.open(QStringLiteral("Contador")));
        // With the suffix it is still the same loaded module: the third call raises iniProcCalls
        // to 3 while initializeCalls stays at 1.
        EXPECT_TRUE(manager.open(QStringLiteral("Contador.so")));
        EXPECT_EQ(counters.initializeCalls(), 1);
        EXPECT_EQ(counters.iniProcCalls(), 3);
        EXPECT_EQ(counters.finalizeCalls(), 0);
        EXPECT_EQ(manager.loadedModules(), QStringList {QStringLiteral("Contador")});

        manager.finalizeAll();
        EXPECT_EQ(counters.finalizeCalls(), 1);
        EXPECT_TRUE(manager.loadedModules().isEmpty());

        // Loaded anew, initialized anew.
        EXPECT_TRUE(manager.open(QStringLiteral("Contador")));
        // The count goes from 1 to 2 instead of restarting, because the handle in counters kept
        // the library and its variables in memory across finalizeAll.
        EXPECT_EQ(counters.initializeCalls(), 2);
    }
    // The manager's end finalizes what is still loaded.
    EXPECT_EQ(counters.finalizeCalls(), 2);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(ModuleManagerTest, FailedInitializeIsShownSkipsTheEntryAndIsTriedAgain)
{
    const QString file =
        m_modules.install(QStringLiteral("FailingModule"), QStringLiteral("Falho"));
    const EntryCounters counters(file);
    ASSERT_TRUE(counters.isValid());
    ModuleManager manager(m_modules.dir());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        dialogs().answerOk();
        EXPECT_FALSE(manager.open(QStringLiteral("Falho")));
        // The dialogs are not cleared between attempts, so their number equals the attempt: 1,
        // then 2. A failure remembered without a new try would leave initializeCalls at 1.
        ASSERT_EQ(dialogs().shown().size(), attempt);
        EXPECT_EQ(dialogs().shown().last().kind, DialogKind::Error);
        EXPECT_TRUE(
            dialogs().shown().last().text.contains(QStringLiteral("falha na inicialização")))
            << dialogs().shown().last().text.toStdString();
        EXPECT_EQ(counters.initializeCalls(), attempt);
        EXPECT_EQ(counters.iniProcCalls(), 0);
        // A module whose initialization failed is not kept in the list, which is also why
        // finalizeAll below has nothing to call for it.
        EXPECT_TRUE(manager.loadedModules().isEmpty());
    }
    manager.finalizeAll();
    // Never initialized, so never finalized.
    EXPECT_EQ(counters.finalizeCalls(), 0);
}

// A further entry runs only when the module lists it: a name from elsewhere calls nothing, and
// the shell says which entry the module does not offer.
TEST_F(ModuleManagerTest, FurtherEntriesRunOnlyWhenTheModuleListsThem)
{
    const QString file =
        m_modules.install(QStringLiteral("CountingModule"), QStringLiteral("Entradas"));
    ASSERT_FALSE(file.isEmpty());
    const EntryCounters counters(file);
    ASSERT_TRUE(counters.isValid());
    ModuleManager manager(m_modules.dir());

    // The list holds one further entry, with the function name to call and the caption to show;
    // IniProc is not part of it.
    const QList<ModuleEntry> entries = manager.entriesOf(QStringLiteral("Entradas"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().function, QStringLiteral("SecondEntry"));
    EXPECT_EQ(entries.first().caption, QStringLiteral("Segunda tela"));
    EXPECT_TRUE(manager.loadedModules().isEmpty()) << "reading the entries loads nothing";

    EXPECT_TRUE(manager.open(QStringLiteral("Entradas"), QStringLiteral("SecondEntry")));
    EXPECT_TRUE(manager.open(QStringLiteral("Entradas"), QStringLiteral("SecondEntry")));
    EXPECT_EQ(counters.initializeCalls(), 1);
    EXPECT_EQ(counters.secondEntryCalls(), 2);
    // Naming an entry runs it in place of IniProc, not after it, while the single Initialize call
    // still comes first.
    EXPECT_EQ(counters.iniProcCalls(), 0);

    // Initialize and Finalize are functions the manager itself calls, but they are not listed as
    // entries, so asking for them by name must be refused as well. The counters after the loop
    // prove it: initializeCalls is still 1 from the first open, and finalizeCalls is 0.
    for (const char *entry : {"Unlisted", "Initialize", "Finalize"}) {
        SCOPED_TRACE(entry);
        dialogs().clear();
        dialogs().answerOk();
        EXPECT_FALSE(manager.open(QStringLiteral("Entradas"), QString::fromLatin1(entry)));
        ASSERT_EQ(dialogs().shown().size(), 1);
        EXPECT_EQ(dialogs().shown().first().text,
                  QStringLiteral("O módulo \"Entradas.so\" não oferece a entrada \"%1\".")
                      .arg(QString::fromLatin1(entry)));
    }
    EXPECT_EQ(counters.unlistedCalls(), 0);
    EXPECT_EQ(counters.initializeCalls(), 1);
    EXPECT_EQ(counters.finalizeCalls(), 0);
    // Refusing an entry does not unload the module, which was already open and stays usable.
    EXPECT_EQ(manager.loadedModules(), QStringList {QStringLiteral("Entradas")});
}

} // namespace

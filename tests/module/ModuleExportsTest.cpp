/*
 * Checks the binary interface of the built module: its file name, its exported symbols, the state
 * of its globals at load and its table of units. The tests share the one loaded library and first
 * make sure that it loaded, except the one that reads the file with nm. Going through both the
 * loader and nm shows the names as the host finds them and as they stand in the file.
 */
#include "LoadedModule.h"

#include "module/PackageInfo.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// completeBaseName() drops only the last suffix, so "PKG_CDP31400.so" gives "PKG_CDP31400", while
// a "lib" prefix would stay and fail the comparison.
TEST(ModuleExports, FileIsNamedWithoutLibPrefix)
{
    const LoadedModule &module = LoadedModule::instance();
    ASSERT_TRUE(module.isLoaded()) << module.loadError().toStdString();
    EXPECT_EQ(QFileInfo(module.filePath()).completeBaseName(), QStringLiteral("PKG_CDP31400"));
}

// The names the host resolves: entry points, package entries, globals and the units'
// initialization and finalization routines, all undecorated; and the release screen class with
// its type information.
TEST(ModuleExports, EveryEntryAndGlobalResolvesByPlainName)
{
    // The last name is the type information of the screen class in the Itanium C++ naming scheme,
    // where 18 is the length of "TfrmLiberaCardProd". The other names must be found exactly as
    // written, which needs C linkage for the functions.
    const char *const names[] = {"IniProc",
                                 "CriaLibCardAgreg",
                                 "CriaRelCardapio",
                                 "Initialize",
                                 "Finalize",
                                 "GetPackageInfoTable",
                                 "frmLiberaCardProd",
                                 "boCriado",
                                 "frmRelCardNLib",
                                 "boPrimVez",
                                 "boVisibleGrbCard",
                                 "Cli_cdp31400_Initialization",
                                 "Cli_cdp31400_Finalization",
                                 "Cli_cdp31401_Initialization",
                                 "Cli_cdp31401_Finalization",
                                 "CriaHistLiberacao",
                                 "GetPackageEntries",
                                 "frmHistLiberacao",
                                 "Cli_cdp31402_Initialization",
                                 "Cli_cdp31402_Finalization",
                                 "Pkg_cdp31400_Initialization",
                                 "Pkg_cdp31400_Finalization",
                                 "_ZTI18TfrmLiberaCardProd"};
    LoadedModule &module = LoadedModule::instance();
    ASSERT_TRUE(module.isLoaded()) << module.loadError().toStdString();
    for (const char *name : names)
        EXPECT_NE(module.symbol(name), nullptr) << name;
}

// nm lists the six entry points as dynamic symbols.
TEST(ModuleExports, DynamicSymbolTableListsTheEntryPoints)
{
    // The library's name may come without its suffix, but nm needs the real file, so ".so" is
    // added when the plain path does not exist.
    QString file = LoadedModule::instance().filePath();
    if (!QFileInfo::exists(file))
        file += QStringLiteral(".so");
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), file});
    // A machine without nm skips the test instead of failing it. Once nm has started, a timeout or
    // a nonzero exit code is a failure.
    if (!nm.waitForStarted(5000))
        GTEST_SKIP() << "nm is not available";
    ASSERT_TRUE(nm.waitForFinished(10000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList defined;
    const QList<QByteArray> lines = nm.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A defined symbol is printed as address, type and name, three parts after simplified(). T
        // is code, B is zero-initialized data and D is initialized data. The empty piece after the
        // last line break has fewer parts and is dropped.
        if (parts.size() == 3 && (parts[1] == "T" || parts[1] == "B" || parts[1] == "D"))
            defined << QString::fromLatin1(parts[2]);
    }
    for (const char *name : {"IniProc", "CriaLibCardAgreg", "CriaRelCardapio", "Initialize",
                             "Finalize", "GetPackageInfoTable"}) {
        EXPECT_TRUE(defined.contains(QLatin1String(name))) << name;
    }
}

TEST(ModuleExports, GlobalsHoldTheirValuesAtLoad)
{
    const LoadedModule &module = LoadedModule::instance();
    ASSERT_TRUE(module.isLoaded()) << module.loadError().toStdString();
    // The snapshot is read and not the live globals, which may have changed if another test in
    // this process ran the module. Each expected value is the opposite of the snapshot's default,
    // so a snapshot that was never filled fails every check.
    const LoadedModule::Snapshot &atLoad = module.atLoad();
    EXPECT_TRUE(atLoad.boVisibleGrbCard);
    EXPECT_FALSE(atLoad.boCriado);
    EXPECT_FALSE(atLoad.boPrimVez);
    EXPECT_TRUE(atLoad.frmLiberaCardProdEmpty);
    EXPECT_TRUE(atLoad.frmRelCardNLibEmpty);
}

TEST(ModuleExports, UnitTableListsTheUnitsInDependencyOrder)
{
    LoadedModule &module = LoadedModule::instance();
    ASSERT_TRUE(module.isLoaded()) << module.loadError().toStdString();
    // The symbol comes back as a generic function pointer, so it is cast to its real signature and
    // called at once.
    const auto table =
        reinterpret_cast<const PackageInfoTable *(*)()>(module.symbol("GetPackageInfoTable"))();
    ASSERT_NE(table, nullptr);
    // A fatal check, because the loop below runs to unitCount and indexes the four expected names
    // with it.
    ASSERT_EQ(table->unitCount, 4);
    const char *const expected[] = {"Cli_cdp31400", "Cli_cdp31401", "Cli_cdp31402", "Pkg_cdp31400"};
    // The order is part of the contract: the three Cli units come before the Pkg unit. Each unit
    // must also supply both of its routines.
    for (int i = 0; i < table->unitCount; ++i) {
        EXPECT_STREQ(table->units[i].name, expected[i]);
        EXPECT_NE(table->units[i].initialization, nullptr) << expected[i];
        EXPECT_NE(table->units[i].finalization, nullptr) << expected[i];
    }
}

} // namespace

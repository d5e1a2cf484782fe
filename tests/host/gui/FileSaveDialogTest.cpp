/*
 * Runs the real Qt save dialog from a request to its answer. DialogLayer::ask blocks while the
 * dialog is up, so the ModalWatch callback has to do the work of a user: it reads the proposed
 * name and the date shown, then queues the typing of a new name and the acceptance. What it read
 * is kept in locals of the test and checked after ask has returned, together with the answer.
 */
#include "GuiTestFixture.h"
#include "ModalWatch.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

using FileSaveDialogTest = GuiTestFixture;

// The save dialog proposes the file and type asked for, and shows the files' dates in the
// product's locale, not in the desktop's.
TEST_F(FileSaveDialogTest, ProposesTheFileAndShowsDatesInTheProductsLocale)
{
    ScopedDialogDriver real(&QtDialogDriver::instance());
    QTemporaryDir folder;
    const QString earlier = folder.filePath(QStringLiteral("anterior.csv"));
    {
        // The inner scope closes the file, and so writes its byte out, before its modification
        // time is read below.
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A default-constructed QLocale is the locale the program has set, which can differ from
    // QLocale::system().
    const QString expectedDate =
        QLocale().toString(QFileInfo(earlier).lastModified(), QLocale::ShortFormat);

    QString proposedName;
    QString shownDate;
    const ModalWatch<QFileDialog> watch([&](QFileDialog *dialog) {
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            proposedName = name->text();
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        if (view) {
            const QAbstractItemModel *model = view->model();
            // The folder is read in the background.
            QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(view->rootIndex()) > 0, 5000);
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                // In the model of a file dialog column 0 holds the name and column 3 the
                // modification date.
                const QModelIndex name = model->index(row, 0, view->rootIndex());
                if (name.data().toString() == QLatin1String("anterior.csv"))
                    shownDate = model->index(row, 3, view->rootIndex()).data().toString();
            }
        }
        // Typed and accepted in one go: the folder, still loading, may select the proposed file
        // again when it is done.
        QMetaObject::invokeMethod(
            dialog,
            [dialog] {
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(QStringLiteral("novo.csv"));
                // QFileDialog::accept is protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            },
            Qt::QueuedConnection);
    });

    DialogRequest request;
    request.kind = DialogKind::FileSave;
    request.title = QStringLiteral("Salvar relatório como");
    request.text = folder.filePath(QStringLiteral("CDP31401.csv"));
    request.extra.insert(QStringLiteral("filter"), QStringLiteral("PDF (*.pdf);;CSV (*.csv)"));
    // The second filter of the list, so an answer that fell back on the first one, PDF, fails the
    // check below.
    request.extra.insert(QStringLiteral("selectedFilter"), QStringLiteral("CSV (*.csv)"));
    const DialogAnswer answer = DialogLayer::ask(request);

    EXPECT_TRUE(watch.found());
    EXPECT_EQ(proposedName, QStringLiteral("CDP31401.csv"));
    EXPECT_EQ(shownDate, expectedDate);
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_EQ(QFileInfo(answer.text).fileName(), QStringLiteral("novo.csv"));
    EXPECT_EQ(answer.extra.value(QStringLiteral("selectedFilter")).toString(),
              QStringLiteral("CSV (*.csv)"));
}

} // namespace

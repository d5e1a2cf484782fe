/*
 * Runs a multi-select search over a data source and hands back the chosen keys. One list of keys,
 * in row order, ties the steps together: the dialog answers with its entries, the answer is
 * checked against it, and markChosenRows uses it to write the mark field. The caller's selection
 * changes only after every check has passed, so a failure leaves it as it came in.
 */
#include "components/PesquisaListaMsg.h"

#include "components/ComponentDialogs.h"
#include "components/ListDialogRequest.h"
#include "data/TDataSource.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"

#include "core/SelectionString.h"

#include <QApplication>

namespace {

// A source with the mark field keeps in it whether each row is in the selection, so that its
// rows read as the list showed them.
void markChosenRows(TDataSource &source, const QStringList &keys, const QString &selection)
{
    const QString markField = QLatin1String(ListDialogExtra::MarkField);
    if (!source.hasField(markField))
        return;
    QStringList chosen;
    try {
        const Selection parsed = parseSelection(selection);
        // A selection meaning all leaves the list empty, so each row is then marked "N".
        if (!parsed.all)
            chosen = parsed.codes;
    } catch (const SelectionError &) {
        // Nothing chosen yet.
    }
    for (int row = 0; row < keys.size(); ++row) {
        const QString mark =
            chosen.contains(keys.at(row)) ? QStringLiteral("S") : QStringLiteral("N");
        // Writes only where the mark differs, so rows that already read right are not touched.
        if (source.fieldValue(row, markField).toString() != mark)
            source.setFieldValue(row, markField, mark);
    }
}

} // namespace

bool PesquisaListaMsg(TDataSource *source, const QString &keyField, const QString &titleAndEmpty,
                      bool flag, QString &selection)
{
    Q_UNUSED(flag)
    const qsizetype bar = titleAndEmpty.indexOf(QLatin1Char('|'));
    // Splits at the first bar only: "Clientes|Nenhum cliente" gives the title "Clientes" and the
    // message "Nenhum cliente". Without a bar the whole text is the title and the default message
    // is used.
    const QString title = bar < 0 ? titleAndEmpty : titleAndEmpty.left(bar);
    const QString emptyMessage = bar < 0 ? QString() : titleAndEmpty.mid(bar + 1);

    // MensErro raises, which the lines below rely on when they use source.
    if (!source)
        MensErro(QStringLiteral("A pesquisa %1 não tem fonte de dados.").arg(title), false);
    if (!source->isOpen())
        source->open();
    const int rows = source->rowCount();
    if (rows == 0)
        MensErro(emptyMessage.isEmpty() ? QStringLiteral("Não há registro para pesquisar.")
                                        : emptyMessage,
                 true);

    // Entry n is the key of row n; the dialog and markChosenRows both depend on that match.
    QStringList keys;
    keys.reserve(rows);
    for (int row = 0; row < rows; ++row)
        keys.append(source->fieldValue(row, keyField).toString());

    registerComponentDialogs();
    DialogRequest request = listRequest(DialogKind::MultiSelect, *source, title, emptyMessage);
    request.keyColumn = keyField;
    request.selection = selection;
    request.extra.insert(QLatin1String(ListDialogExtra::Keys), keys);
    request.parent = QApplication::activeWindow();
    const DialogAnswer answer = DialogLayer::ask(request);
    // The marks are rewritten from the selection passed in, so they agree with what the caller
    // keeps.
    if (answer.result != mrOk || answer.selection.isEmpty()) {
        markChosenRows(*source, keys, selection);
        return false;
    }

    // Only keys of the list may come back, in the shared format, so that the caller sends a
    // well-formed list.
    Selection chosen;
    try {
        chosen = parseSelection(answer.selection);
    } catch (const SelectionError &error) {
        MensErro(QStringLiteral("Seleção inválida: %1").arg(QString::fromUtf8(error.what())),
                 false);
    }
    if (chosen.all || chosen.codes.isEmpty())
        MensErro(QStringLiteral("Seleção inválida: %1").arg(answer.selection), false);
    // A single unknown key refuses the whole answer.
    for (const QString &code : chosen.codes) {
        if (!keys.contains(code))
            MensErro(QStringLiteral("Seleção inválida: %1 não está na lista.").arg(code), false);
    }
    // Formatted again from the parsed codes instead of copying the answer, so the caller gets the
    // shared format.
    selection = formatSelection(chosen.codes);
    markChosenRows(*source, keys, selection);
    return true;
}

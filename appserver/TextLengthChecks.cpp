/*
 * Turns a fixed list of text columns into the SQL that limits their length. migration() walks the
 * list once and asks the dialect which form to write: one CHECK constraint per column for
 * PostgreSQL, or a pair of triggers per column for SQLite. It only returns the statements, in list
 * order; running them is the caller's part.
 */
#include "appserver/TextLengthChecks.h"

namespace {

struct TextColumn
{
    const char *table;
    const char *column;
    // The longest text allowed, in characters rather than bytes, as both char_length and SQLite's
    // length count text.
    int size;
};

// The text columns of the schema as this migration found them; later migrations add their own.
const TextColumn textColumns[] = {
    {"FILIAL", "CDFILIAL", 4},
    {"FILIAL", "NMFILIAL", 30},
    {"FILIAL", "IDFILCENTPME", 1},
    {"FILIAL", "CDFILCENTPME", 4},
    {"PARAMGERAL", "CDPARGERAL", 4},
    {"PARAMGERAL", "IDUTCARDPADR", 1},
    {"OPERADOR", "CDOPERADOR", 12},
    {"OPERADOR", "NMOPERADOR", 50},
    {"OPERADOR", "DSSENHAHASH", 64},
    {"OPERADOR", "DSSENHASALT", 64},
    {"OPERADOR", "IDATIVO", 1},
    {"GRUPOPER", "CDGRUPOPER", 2},
    {"GRUPOPER", "NMGRUPOPER", 40},
    {"OPERGRUPOP", "CDGRUPOPER", 2},
    {"OPERGRUPOP", "CDOPERADOR", 12},
    {"OPERFILIAL", "CDOPERADOR", 12},
    {"OPERFILIAL", "CDFILIAL", 4},
    {"AUTORIZGRUPO", "CDAUTORIZ", 10},
    {"AUTORIZGRUPO", "CDGRUPOPER", 2},
    {"TIPOAUTORIZ", "CDTIPOAUTORIZ", 30},
    {"TIPOAUTORIZ", "CDGRUPOPER", 2},
    {"SERVFILI", "CDFILIAL", 4},
    {"SERVFILI", "CDSERVFILI", 5},
    {"SERVFILI", "NMSERVICO", 40},
    {"TIPOCUSTO", "NMTIPOCUSTO", 50},
    {"ITEMCARD", "CDITEM", 10},
    {"ITEMCARD", "NMITEM", 50},
    {"CUSTOITEM", "CDITEM", 10},
    {"CARDAPIO", "CDFILIAL", 4},
    {"CARDAPIO", "CDSERVFILI", 5},
    {"ITEMCARDAPIO", "CDFILIAL", 4},
    {"ITEMCARDAPIO", "CDSERVFILI", 5},
    {"ITEMCARDAPIO", "CDITEM", 10},
    {"METACUSTO", "CDFILIAL", 4},
    {"METACUSTO", "CDSERVFILI", 5},
    {"RESTRCONTRATO", "CDFILIAL", 4},
    {"RESTRCONTRATO", "CDSERVFILI", 5},
    {"RESTRITEM", "CDFILIAL", 4},
    {"RESTRITEM", "CDSERVFILI", 5},
    {"RESTRITEM", "CDITEM", 10},
    {"LIBCARDMES", "CDFILIAL", 4},
    {"LIBCARDMES", "CDSERVFILI", 5},
    {"LIBCARDMES", "IDCARDLIBAGRE", 1},
    {"LIBCARDMES", "CDOPERADOR", 12},
    {"SESSAO", "DSTOKENHASH", 64},
    {"SESSAO", "CDOPERADOR", 12},
    {"SESSAOAUTORIZ", "DSTOKENHASH", 64},
    {"SESSAOAUTORIZ", "CDTIPOAUTORIZ", 30},
    {"SESSAOAUTORIZ", "CDSUPERVISOR", 12},
    {"SESSAOAUTORIZ", "IDUSADO", 1},
    {"LOGLIBCARD", "CDOPERADOR", 12},
    {"LOGLIBCARD", "CDFILIAL", 4},
    {"LOGLIBCARD", "CDSERVFILI", 5},
    {"LOGLIBCARD", "IDACAO", 1},
    {"LOGLIBCARD", "IDCARDLIBANT", 1},
    {"LOGLIBCARD", "IDFORAMETA", 1},
    {"LOGLIBCARD", "CDSUPERVISOR", 12},
    {"LOGLIBCARD", "DSMETODO", 40},
};

} // namespace

namespace TextLengthChecks {

QStringList migration(const SqlDialect &dialect)
{
    QStringList statements;
    for (const TextColumn &text : textColumns) {
        const QString table = QString::fromLatin1(text.table);
        const QString column = QString::fromLatin1(text.column);
        // Built from table and column, since CDFILIAL and others occur in several tables:
        // FILIAL_CDFILIAL_TAMANHO differs from SERVFILI_CDFILIAL_TAMANHO.
        const QString name = table + QLatin1Char('_') + column + QStringLiteral("_TAMANHO");
        if (!dialect.isSqlite()) {
            // NOT VALID: rows stored before are not scanned again; new ones are checked.
            statements << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 CHECK "
                                         "(char_length(%3) <= %4) NOT VALID")
                              .arg(table, name, column)
                              .arg(text.size);
            continue;
        }
        // Ends up inside a quoted SQL literal in the trigger, so neither this wording nor a listed
        // name may contain an apostrophe.
        const QString message = QStringLiteral("%1.%2: texto maior que %3 caracteres")
                                    .arg(table, column)
                                    .arg(text.size);
        // SQLite needs one trigger per event. UPDATE OF fires only when the statement sets that
        // column, so an old row with an over-long text can still have its other columns changed.
        for (const char *event : {"INSERT", "UPDATE OF"}) {
            const bool insert = QLatin1String(event) == QLatin1String("INSERT");
            // The first arg call fills %1 to %6 in one pass, then the size takes %7 and the
            // message %8. For FILIAL.CDFILIAL the second round gives FILIAL_CDFILIAL_TAMANHO_UPD
            // BEFORE UPDATE OF CDFILIAL ON FILIAL, refusing lengths over 4. A null passes, because
            // its length is null and the WHEN condition is then not true.
            statements << QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %3 %4 ON %5 WHEN "
                                         "length(NEW.%6) > %7 BEGIN SELECT RAISE(ABORT, '%8'); "
                                         "END")
                              .arg(name, insert ? QStringLiteral("INS") : QStringLiteral("UPD"),
                                   QLatin1String(event), insert ? QString() : column, table, column)
                              .arg(text.size)
                              .arg(message);
        }
    }
    return statements;
}

} // namespace TextLengthChecks

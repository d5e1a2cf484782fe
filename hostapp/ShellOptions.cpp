/*
 * Turns the command line into a ShellOptionsResult without acting on it. The valueOptions table
 * registers the options that take a value, and parseShellOptions then reads each of them by name
 * into ShellOptions. The checks run in a fixed order, and the first that applies decides the
 * result: parse errors, help, version, stray arguments, ports, branch mode. Other values are
 * passed on as typed, with no check that a file or folder exists.
 */
#include "hostapp/ShellOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// One row per option with a value. A new option needs a row here and a line in parseShellOptions
// that reads it under exactly the same name; the parser warns about a name it does not know and
// treats it as not given.
struct ValueOption
{
    const char *name;
    const char *valueName;
    // Holds accented text and is therefore decoded as UTF-8, while the two fields above are plain
    // ASCII read as Latin-1.
    const char *description;
};

// The help text lists the options in the order of these rows.
constexpr ValueOption valueOptions[] = {
    {"config", "FILE", "Arquivo de configuração (INI)."},
    {"server-host", "HOST", "Endereço do servidor de aplicação."},
    {"server-port", "PORT", "Porta do servidor de aplicação (1 a 65535)."},
    {"db-driver", "DRIVER", "Driver do banco local (QSQLITE ou QPSQL)."},
    {"db-path", "FILE", "Arquivo do banco local (SQLite)."},
    {"db-host", "HOST", "Servidor do banco (PostgreSQL)."},
    {"db-port", "PORT", "Porta do banco (PostgreSQL; 1 a 65535)."},
    {"db-name", "NAME", "Nome do banco (PostgreSQL)."},
    {"db-user", "USER",
     "Usuário do banco (PostgreSQL); a senha vem de PGPASSWORD ou do arquivo .pgpass."},
    {"branch", "CODE", "Código da filial de login."},
    {"branch-name", "NAME", "Nome da filial de login."},
    {"branch-mode", "MODE", "Modo da filial: central ou branch."},
    {"operator", "CODE", "Código do operador."},
    {"password-file", "FILE",
     "Lê a senha do operador da primeira linha do arquivo, sem perguntar (execuções sem usuário)."},
    {"locale", "NAME", "Idioma e formatos (por exemplo pt_BR)."},
    {"modules-dir", "DIR", "Pasta dos módulos."},
    {"reports-dir", "DIR", "Pasta das definições de relatório."},
    {"open", "MODULE", "Abre o módulo ao iniciar (por exemplo PKG_CDP31400)."},
    {"screenshot", "FILE",
     "Após iniciar (e --open), grava a janela principal em PNG, mostra o caminho e sai."},
};

// Keeps "not given" apart from "given but empty": without --db-name the result is nullopt, while
// "--db-name=" gives an empty string that counts as set. When an option is repeated, the last
// value holds.
std::optional<QString> valueOf(const QCommandLineParser &parser, const char *name)
{
    if (!parser.isSet(QString::fromLatin1(name)))
        return std::nullopt;
    return parser.value(QString::fromLatin1(name));
}

} // namespace

QString shellVersion()
{
    // PRODUCT_VERSION must expand to a string literal, because QStringLiteral builds the string at
    // compile time.
    return QStringLiteral(PRODUCT_VERSION);
}

ShellOptionsResult parseShellOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Produção de Refeições: aplicação hospedeira."));
    // With this, "-open X" means the same as "--open X"; by default Qt would read it as the short
    // options o, p, e and n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Mostra a versão e sai."));
    parser.addOption(versionOption);
    for (const ValueOption &option : valueOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromUtf8(option.description),
                                            QString::fromLatin1(option.valueName)));
    }

    ShellOptionsResult result;
    // parse only records what is wrong, whereas process would print the message and end the
    // program itself. An unknown option or a missing value is reported here, even when --help is
    // given as well.
    if (!parser.parse(arguments)) {
        result.status = ShellOptionsResult::Error;
        result.message = parser.errorText();
        return result;
    }
    // addHelpOption also registers --help-all as an option of its own, which helpOption does not
    // cover.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        result.status = ShellOptionsResult::Help;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.status = ShellOptionsResult::Version;
        result.message = QStringLiteral("hostapp %1\n").arg(shellVersion());
        return result;
    }
    // The shell takes no positional arguments. As this comes after help and version, "--help x"
    // still shows the help. Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.status = ShellOptionsResult::Error;
        result.message = QStringLiteral("Argumento não reconhecido: %1")
                             .arg(parser.positionalArguments().constFirst());
        return result;
    }

    ShellOptions &options = result.options;
    options.configFile = parser.value(QStringLiteral("config"));
    options.serverHost = valueOf(parser, "server-host");
    // Reads one port. An absent option counts as success and leaves port empty; "8080" is stored,
    // while "0", "65536" and "80a" set the error in result and return false.
    const auto portOf = [&](const char *name, std::optional<int> &port) {
        const auto text = valueOf(parser, name);
        if (!text)
            return true;
        bool ok = false;
        const int value = text->toInt(&ok);
        if (!ok || value < 1 || value > 65535) {
            result.status = ShellOptionsResult::Error;
            result.message =
                QStringLiteral("Porta inválida em --%1: \"%2\"").arg(QLatin1String(name), *text);
            return false;
        }
        port = value;
        return true;
    };
    // The second port is not looked at when the first is bad, so the message names the first one.
    // The lambda has already filled in result.
    if (!portOf("server-port", options.serverPort) || !portOf("db-port", options.dbPort))
        return result;
    options.dbDriver = valueOf(parser, "db-driver");
    options.dbPath = valueOf(parser, "db-path");
    options.dbHost = valueOf(parser, "db-host");
    options.dbName = valueOf(parser, "db-name");
    options.dbUser = valueOf(parser, "db-user");
    options.branchCode = valueOf(parser, "branch");
    options.branchName = valueOf(parser, "branch-name");
    options.branchMode = valueOf(parser, "branch-mode");
    // The comparison is case-sensitive, so "Central" is refused, and so is an empty value given
    // explicitly. An absent option passes.
    if (options.branchMode && *options.branchMode != QLatin1String("central")
        && *options.branchMode != QLatin1String("branch")) {
        result.status = ShellOptionsResult::Error;
        result.message =
            QStringLiteral("Modo inválido em --branch-mode: \"%1\" (use central ou branch)")
                .arg(*options.branchMode);
        // The options read so far stay in the result, so a caller has to look at status before
        // using them.
        return result;
    }
    options.operatorCode = valueOf(parser, "operator");
    options.locale = valueOf(parser, "locale");
    options.modulesDir = valueOf(parser, "modules-dir");
    options.reportsDir = valueOf(parser, "reports-dir");
    // These three are plain strings, like configFile: an absent option and an empty value look the
    // same to the caller.
    options.passwordFile = parser.value(QStringLiteral("password-file"));
    options.openModule = parser.value(QStringLiteral("open"));
    options.screenshotFile = parser.value(QStringLiteral("screenshot"));
    return result;
}

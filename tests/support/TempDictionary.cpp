/*
 * Gives a test a private SQLite dictionary by copying a template file and pointing the program's
 * dictionary path at the copy until the object goes. The first use of each content kind builds its
 * template from the SQL scripts in the resources; later uses only copy it. The test's own queries
 * go through WithConnection, which opens a connection for a single call and takes it down again.
 * SQL errors are reported to the running test as failures.
 */
#include "TempDictionary.h"

#include "platform/core/AppPaths.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

// Stands outside the unnamed namespace below because Q_INIT_RESOURCE declares an external function
// and does not work inside a namespace.
static void InitDictionaryResource() { Q_INIT_RESOURCE(dictionary); }

namespace {

QAtomicInt g_connection;

QString ReadResource(const QString& name)
{
    InitDictionaryResource();
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Runs fn on a fresh connection to path, then closes and removes the connection.
template <typename Fn>
void WithConnection(const QString& path, Fn fn)
{
    // The counter makes each name new. Reusing a live name would make addDatabase replace the
    // connection that holds it.
    const QString name = QStringLiteral("temp-dictionary-%1").arg(g_connection.fetchAndAddRelaxed(1));
    {
        // The inner block ends the life of `db` before removeDatabase runs; Qt warns that a
        // connection is still in use if a handle or query on it remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            ADD_FAILURE() << db.lastError().text().toStdString();
        else
            fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool RunScript(QSqlDatabase& db, const QString& script)
{
    // SQLite's driver takes one statement per exec, so the script is cut at each semicolon that
    // ends a line. A semicolon with more text after it on its line does not cut. Whole-line
    // comments are dropped, and a chunk with nothing else in it is skipped.
    for (const QString& chunk : script.split(QStringLiteral(";\n"))) {
        QString statement;
        for (const QString& line : chunk.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                statement += line + u'\n';
        if (statement.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            ADD_FAILURE() << q.lastError().text().toStdString() << " in " << statement.toStdString();
            return false;
        }
    }
    return true;
}

// One file per content kind and test program, copied for every test.
QString Template(TempDictionary::Content content)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(content == TempDictionary::Sample ? "sample.mdb" : "empty.mdb");
    if (!QFile::exists(path)) {
        const QString schema = ReadResource(QStringLiteral(":/dictionary/schema.sql"));
        const QString sample = ReadResource(QStringLiteral(":/dictionary/sample.sql"));
        EXPECT_FALSE(schema.isEmpty());
        WithConnection(path, [&](QSqlDatabase& db) {
            RunScript(db, schema);
            if (content == TempDictionary::Sample)
                RunScript(db, sample);
        });
    }
    return path;
}

} // namespace

// The former path is read in the initialiser list, before the body sets the new one. Nested
// objects therefore restore the paths correctly when they go in reverse order.
TempDictionary::TempDictionary(Content content)
    : m_path(m_dir.filePath(QStringLiteral("ZOLV.mdb"))), m_previousPath(AfxGetDictionaryPath())
{
    if (!QFile::copy(Template(content), m_path))
        ADD_FAILURE() << "cannot copy the dictionary template";
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    AfxSetDictionaryPath(m_path);
}

TempDictionary::~TempDictionary() { AfxSetDictionaryPath(m_previousPath); }

bool TempDictionary::Exec(const QString& sql, const QVariantList& params)
{
    bool ok = false;
    WithConnection(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        ok = q.exec();
        if (!ok)
            ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
    });
    return ok;
}

QList<QVariantList> TempDictionary::Rows(const QString& sql, const QVariantList& params)
{
    return RowsAt(m_path, sql, params);
}

QList<QVariantList> TempDictionary::RowsAt(const QString& path, const QString& sql, const QVariantList& params)
{
    QList<QVariantList> rows;
    WithConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        if (!q.exec()) {
            ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
            return;
        }
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
    });
    return rows;
}

bool TempDictionary::ExecAt(const QString& path, const QStringList& statements)
{
    // Stays false when the connection cannot be opened, since the function is then not called at
    // all.
    bool ok = false;
    WithConnection(path, [&](QSqlDatabase& db) {
        ok = true;
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
                ok = false;
                return;
            }
        }
    });
    return ok;
}

QVariant TempDictionary::Scalar(const QString& sql, const QVariantList& params)
{
    const QList<QVariantList> rows = Rows(sql, params);
    // No row gives an invalid QVariant, so a test can tell a missing row from a value.
    return rows.isEmpty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}

void TempDictionary::Overwrite(const QByteArray& bytes)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot overwrite " << m_path.toStdString();
    f.write(bytes);
}

void TempDictionary::Remove() { QFile::remove(m_path); }

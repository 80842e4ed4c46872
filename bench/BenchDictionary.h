#pragma once
// The empty dictionary of the program's own schema, for benchmarks that fill one of their own.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

inline void InitDictionaryResource() { Q_INIT_RESOURCE(dictionary); }

// Creates the program's tables in `db`, already open; false when a statement fails.
inline bool ApplyDictionarySchema(QSqlDatabase& db)
{
    InitDictionaryResource();
    QFile schemaFile(QStringLiteral(":/dictionary/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return false;
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    QSqlQuery q(db);
    for (const QString& chunk : schema.split(QStringLiteral(";\n"))) {
        QString statement;
        for (const QString& line : chunk.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                statement += line + u'\n';
        if (!statement.trimmed().isEmpty() && !q.exec(statement))
            return false;
    }
    return true;
}

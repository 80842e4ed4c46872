#pragma once
// A dictionary file of its own for one test, in a temporary folder, made from the program's
// schema (and, on request, the sample rows). While it lives the dictionary path points at it;
// the previous path comes back afterwards.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

class TempDictionary {
public:
    enum Content { Empty, Sample };
    explicit TempDictionary(Content content = Sample);
    ~TempDictionary();
    TempDictionary(const TempDictionary&) = delete;
    TempDictionary& operator=(const TempDictionary&) = delete;

    QString Path() const { return m_path; }
    QString Folder() const { return m_dir.path(); }

    // Direct access for arranging and checking rows, on a connection that is closed again
    // before returning. A failing statement fails the test (ADD_FAILURE) and answers false.
    bool Exec(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> Rows(const QString& sql, const QVariantList& params = {});
    QVariant Scalar(const QString& sql, const QVariantList& params = {});
    // Rows of any dictionary file, such as one moved away from this one's path.
    static QList<QVariantList> RowsAt(const QString& path, const QString& sql, const QVariantList& params = {});
    // Runs the statements in turn on any file, making it when missing (a foreign or hand-made
    // database); stops at the first that fails, failing the test.
    static bool ExecAt(const QString& path, const QStringList& statements);

    // Replaces the file's content by the given bytes (a damaged or foreign file).
    void Overwrite(const QByteArray& bytes);
    void Remove();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_previousPath;
};

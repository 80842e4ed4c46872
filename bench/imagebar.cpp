// Filling the image bar's tree from a large dictionary: 10,000 groups of 10 images each.
#include "BenchApp.h"
#include "BenchDictionary.h"
#include "dictionary/CImageBar.h"
#include "platform/core/AppPaths.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 10000;
constexpr int kImagesPerGroup = 10;

bool MakeDictionary(const QString& path)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        ok = db.open() && ApplyDictionarySchema(db);
        ok = ok && db.transaction();
        QSqlQuery group(db);
        QSqlQuery image(db);
        ok = ok && group.prepare(QStringLiteral("INSERT INTO Grupo (nombre) VALUES (?)"));
        ok = ok && image.prepare(QStringLiteral("INSERT INTO Imagen (nombre, nro_grupo) VALUES (?, ?)"));
        // Images are added in an order other than their groups', as a dictionary edited over
        // time would hold them.
        for (int g = 1; ok && g <= kGroups; ++g) {
            group.addBindValue(QStringLiteral("Grupo %1").arg(g));
            ok = group.exec();
        }
        for (int i = 0; ok && i < kImagesPerGroup; ++i)
            for (int g = 1; ok && g <= kGroups; ++g) {
                image.addBindValue(QStringLiteral("Figura %1.%2").arg(g).arg(i));
                image.addBindValue(g);
                ok = image.exec();
            }
        ok = ok && db.commit();
        group.finish();
        image.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

void BM_FillTree(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZOLV.mdb"));
    if (!MakeDictionary(path)) {
        state.SkipWithError("the dictionary could not be made");
        return;
    }
    AfxSetDictionaryPath(path);
    for (auto _ : state) {
        CImageBar bar;
        bar.resize(200, 800);
        bar.show();
        if (!bar.FillTree() || bar.GetTree()->topLevelItemCount() != kGroups)
            state.SkipWithError("the tree was not filled");
        // Shown and painted once: the layout of the expanded tree belongs to the filling.
        bar.GetTree()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming(); // the tree's destruction is not part of the filling
        delete bar.GetTree();
        state.ResumeTiming();
    }
    state.counters["items"] = kGroups * (kImagesPerGroup + 1);
}
BENCHMARK(BM_FillTree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApp(argc, argv);
}

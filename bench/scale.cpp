// How the dictionary and the figure editor keep up with size: the tree of a dictionary of
// 100 to 100,000 images (filling, adding, renaming, deleting), and figures of 100 to 5,000
// curves (loading, saving, repainting a drag step).
#include "BenchApp.h"
#include "BenchDictionary.h"
#include "dictionary/CImageBar.h"
#include "figure/CBezierDoc.h"
#include "platform/core/AppPaths.h"
#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// The sizes passed in must be multiples of this. With 15 images one group would be made, while
// images 10 to 14 would name group 2.
constexpr int kImagesPerGroup = 10;

// A dictionary of images/10 groups of 10 images; image 1 has `curves` curve records.
bool MakeDictionary(const QString& path, int images, int curves)
{
    bool ok = true;
    {
        // Qt wants no connection object or query alive when removeDatabase() runs. The inner block
        // ends the queries before close(), and the outer one ends db before the name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        ok = db.open() && ApplyDictionarySchema(db);
        // One transaction for the whole filling, as SQLite would otherwise commit each insert by
        // itself, which is far slower for 100,000 images.
        ok = ok && db.transaction();
        {
            QSqlQuery group(db);
            QSqlQuery image(db);
            QSqlQuery curve(db);
            ok = ok && group.prepare(QStringLiteral("INSERT INTO Grupo (nombre) VALUES (?)"));
            ok = ok && image.prepare(QStringLiteral("INSERT INTO Imagen (nombre, nro_grupo) VALUES (?, ?)"));
            // No columns are named, so the values are bound in the table's own order: the curve's
            // number, three x values, then three y values. The leading 1 ties them to the first
            // image inserted.
            ok = ok && curve.prepare(QStringLiteral("INSERT INTO Curvas VALUES (1, ?, ?, ?, ?, ?, ?, ?)"));
            const int groups = std::max(1, images / kImagesPerGroup);
            for (int g = 1; ok && g <= groups; ++g) {
                group.addBindValue(QStringLiteral("Grupo %1").arg(g));
                ok = group.exec();
            }
            for (int i = 0; ok && i < images; ++i) {
                image.addBindValue(QStringLiteral("Figura %1").arg(i));
                // Rows 0 to 9 go to group 1 and 10 to 19 to group 2, relying on a fresh table
                // numbering its groups from 1.
                image.addBindValue(i / kImagesPerGroup + 1);
                ok = image.exec();
            }
            // A ring of radius 300 around (400, 400), as drawn by a user.
            const double pi = std::acos(-1.0);
            for (int k = 0; ok && k < curves; ++k) {
                // The point a fraction f of the way along curve k, at distance r from the centre,
                // cut to whole pixels. With 100 curves, curve 0 starts at (700, 400) and its first
                // control point is (702, 406). A curve's end is not stored, since the next curve
                // starts there. The control points lie slightly outside the ring, at 303, so that
                // the curve between them bulges like an arc.
                const auto at = [&](double f, double r, bool y) {
                    const double a = 2 * pi * (k + f) / curves;
                    return static_cast<int>(400 + r * (y ? std::sin(a) : std::cos(a)));
                };
                curve.addBindValue(k);
                curve.addBindValue(at(0, 300, false));
                curve.addBindValue(at(1.0 / 3, 303, false));
                curve.addBindValue(at(2.0 / 3, 303, false));
                curve.addBindValue(at(0, 300, true));
                curve.addBindValue(at(1.0 / 3, 303, true));
                curve.addBindValue(at(2.0 / 3, 303, true));
                ok = curve.exec();
            }
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// One dictionary per size, made once for all the benchmarks of that size.
const QString& Dictionary(int images, int curves)
{
    // Lives until the program ends, so a dictionary is shared by the benchmarks that ask for the
    // same pair of sizes. What one of them writes there is still present for those that run later,
    // so their order can matter.
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, QString> made;
    auto it = made.find({images, curves});
    if (it == made.end()) {
        const QString path = dir.filePath(QStringLiteral("d%1_%2.mdb").arg(images).arg(curves));
        QFile::remove(path);
        if (!MakeDictionary(path, images, curves))
            qFatal("the dictionary could not be made");
        it = made.emplace(std::make_pair(images, curves), path).first;
    }
    // The reference stays good when more sizes are added, because a std::map does not move its
    // elements.
    return it->second;
}

// Every question answered Yes, every message taken silently.
void AnswerYes()
{
    // The mask takes away icon and default-button flags, so that only the set of buttons decides
    // the answer. The presenter stays in force until another is set, so whoever calls this must
    // put it back afterwards.
    SetMessageBoxPresenter([](const MessageBoxRequest& r) {
        return (r.type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
    });
}

// The path is set before FillTree(), which takes no argument saying what to read. Painting once
// and emptying the event queue keeps the first layout out of the caller's timed loop.
std::unique_ptr<CImageBar> FilledBar(int images)
{
    AfxSetDictionaryPath(Dictionary(images, 0));
    auto bar = std::make_unique<CImageBar>();
    bar->resize(200, 800);
    bar->show();
    bar->FillTree();
    bar->GetTree()->viewport()->repaint();
    QApplication::processEvents();
    return bar;
}

void BM_FillTree(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    AfxSetDictionaryPath(Dictionary(images, 0));
    for (auto _ : state) {
        CImageBar bar;
        bar.resize(200, 800);
        bar.show();
        bar.FillTree();
        bar.GetTree()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        // The bar itself is destroyed at the end of the turn, with the clock running again.
        // Deleting the tree here keeps the freeing of its items out of the result.
        delete bar.GetTree();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillTree)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A new image at the end of the last group, shown.
void BM_AddImage(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = FilledBar(images);
    QTreeWidget* tree = bar->GetTree();
    // AddImage() takes no group, so the current item has to show where the image belongs. The loop
    // adds without removing, so the tree is ten images larger at the end.
    tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
    for (auto _ : state) {
        bar->AddImage();
        tree->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddImage)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A new group, its label opened and closed again.
void BM_NewGroup(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = FilledBar(images);
    for (auto _ : state) {
        bar->NewGroup();
        // Closes the editor within the same turn, so that the next NewGroup() does not start with
        // a label still open.
        bar->EndOpenLabelEdit();
        bar->GetTree()->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_NewGroup)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RenameImage(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = FilledBar(images);
    QTreeWidgetItem* item = bar->GetTree()->topLevelItem(0)->child(0);
    int k = 0;
    for (auto _ : state) {
        // A different name each turn, "Nombre 1" to "Nombre 10", so that no turn merely repeats
        // the name given just before.
        const QString text = QStringLiteral("Nombre %1").arg(++k);
        LRESULT result = 0;
        bar->EndLabelEdit(item, &text, &result);
        bar->GetTree()->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RenameImage)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first image of the last group, asked and deleted.
void BM_DeleteImage(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = FilledBar(images);
    QTreeWidget* tree = bar->GetTree();
    AnswerYes();
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidgetItem* group = tree->topLevelItem(tree->topLevelItemCount() - 1);
        // The last group may have no images left. Then child(0) would be null, so one is added
        // first, outside the timed part.
        if (group->childCount() == 0) {
            tree->setCurrentItem(group);
            bar->AddImage();
        }
        tree->setCurrentItem(group->child(0));
        state.ResumeTiming();
        if (!bar->DeleteSelected()) {
            state.SkipWithError("not deleted");
            // Leaves the loop rather than the function, so that the presenter is still reset
            // below.
            break;
        }
        tree->viewport()->repaint();
        QApplication::processEvents();
    }
    SetMessageBoxPresenter({});
}
BENCHMARK(BM_DeleteImage)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_LoadFigure(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    // The dictionary stays at 100 images whatever the number of curves, so the times differ only
    // through the figure.
    AfxSetDictionaryPath(Dictionary(100, curves));
    for (auto _ : state) {
        CBezierDoc doc;
        // Each curve brings its start and two control points, and one last point ends the figure:
        // 100 curves give 301 points.
        if (!doc.LoadCurves(1) || doc.m_bezier.m_nPoints != 3 * curves + 1)
            state.SkipWithError("not loaded");
        state.PauseTiming(); // closing is measured apart
        doc.m_set.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFigure)->Arg(100)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFigure(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    AfxSetDictionaryPath(Dictionary(100, curves));
    CBezierDoc doc;
    // Loaded before the loop, so only the saving is timed.
    doc.LoadCurves(1);
    for (auto _ : state)
        if (!doc.OnSaveDocument(QString()))
            state.SkipWithError("not saved");
}
BENCHMARK(BM_SaveFigure)->Arg(100)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The repaint of one drag step of an anchor: the figure drawn under the clip of the area the
// step reported, as the view's paint event does (the area's bounding box is what it hands on).
void BM_DragStepRepaint(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    const int tool = static_cast<int>(state.range(1));
    AfxSetDictionaryPath(Dictionary(100, curves));
    CBezierDoc doc;
    doc.LoadCurves(1);
    CBezier& b = doc.m_bezier;
    // The press is made with the edit tool whichever tool is being measured, so both drags begin
    // from the same grabbed anchor. The measured tool is set only after it.
    b.m_nTool = TOOL_EDIT;
    // Anchors are every third point. With 100 curves this is point 75, the start of curve 25, a
    // quarter of the way round the ring.
    const QPoint at = b.m_pPoints[3 * (curves / 4)];
    if (!b.MouseDown(at)) {
        state.SkipWithError("no anchor");
        return;
    }
    b.m_nTool = tool;
    // Large enough for the whole ring, whose points lie between 97 and 703 on both axes.
    QImage image(900, 900, QImage::Format_ARGB32_Premultiplied);
    int k = 0;
    for (auto _ : state) {
        // The offset is taken from the fixed starting point and alternates between -2 and 2, so
        // the anchor swings by 4 pixels and never wanders off, however many turns are run. The
        // move must come before the painting, which reads the region it leaves in m_rgnUpdate.
        b.MouseMove(at + QPoint((k++ & 1) ? 2 : -2, 1));
        QPainter p(&image);
        // The clip is the exact region, while the erasing and Draw() get its bounding box. Without
        // the clip, the erasing would also wipe parts of the box outside the region.
        p.setClipRegion(b.m_rgnUpdate);
        p.eraseRect(b.m_rgnUpdate.boundingRect());
        b.Draw(&p, b.m_rgnUpdate.boundingRect());
    }
}
// The first list is range(0), the curves, and the second range(1), the tool, which makes eight
// runs.
BENCHMARK(BM_DragStepRepaint)
    ->ArgsProduct({{100, 1000, 5000, 30000}, {TOOL_MOVE, TOOL_EDIT}})
    ->Unit(benchmark::kMicrosecond);

// The whole figure drawn, as for a tool change.
void BM_FullRepaint(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    AfxSetDictionaryPath(Dictionary(100, curves));
    CBezierDoc doc;
    doc.LoadCurves(1);
    doc.m_bezier.m_nTool = TOOL_EDIT;
    QImage image(900, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        p.eraseRect(image.rect());
        // No area is passed and no clip set, unlike in the drag step, so this is the cost to
        // compare that one with.
        doc.m_bezier.Draw(&p);
    }
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

// Qt needs a QApplication before the first widget is built, so the plain BENCHMARK_MAIN() would
// not do here.
int main(int argc, char** argv)
{
    return RunBenchmarksWithApp(argc, argv);
}

// The batch command, run as a separate process on small pictures written for each test.
#include "detect/CCanny.h"
#include "detect/CShen.h"
#include "image/CDib.h"
#include "workspace/CRecognitionJob.h"
#include "support/BmpBuilder.h"
#include "support/UserLocale.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The directory macro is a string literal, joined to the tool's name at compile time, so the tests
// run the program from that build folder whatever the current directory or PATH.
const QString kTool = QStringLiteral(ZOLV_BINARY_DIR "/zolv-detect");

// The code stays -1 for a run that did not end normally. Exit codes on this platform are 0 to 255,
// so no ordinary ending can be mistaken for a crash.
struct Result {
    int code = -1;
    QString out, err;
};

// Starts the tool directly, without a shell, so each list entry arrives as one argument, blanks
// and quotes included. The two output channels stay apart, which lets tests compare the error text
// exactly. An empty `locale` leaves the inherited environment alone.
Result RunTool(const QStringList& args, const QString& workingDirectory = QString(), const QString& locale = QString())
{
    QProcess p;
    p.setWorkingDirectory(workingDirectory);
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LC_NUMERIC, which outranks LANG. Setting all three keeps a value
        // inherited from the caller's shell from winning over the wanted locale.
        for (const char* var : {"LANG", "LC_ALL", "LC_NUMERIC"})
            env.insert(QString::fromLatin1(var), locale);
        p.setProcessEnvironment(env);
    }
    p.start(kTool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "the tool did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A bright disc on a dark ground, centred at row 9, column 11, with a radius a little over 6. The
// added texture of 0 to 10 keeps the areas from being flat: the ground runs from 40 to 50, the
// disc from 190 to 200. At the centre the value is 190 + (63 + 33) % 11 = 198.
std::uint8_t Shapes(int r, int c)
{
    const int dr = r - 9, dc = c - 11;
    return static_cast<std::uint8_t>((dr * dr + dc * dc < 40 ? 190 : 40) + (r * 7 + c * 3) % 11);
}

// An odd width, so each stored row carries padding, which is marked to see that it is kept.
QByteArray Picture(int width = 23, int height = 19)
{
    BmpFields f;
    f.width = width;
    f.height = height;
    f.pixels = PixelBlock8(width, height, Shapes);
    // Rows are stored in multiples of four bytes. Width 23 gives (23 + 3) & ~3 = 24, so one marked
    // byte per row; width 29 gives 32 and three of them. The width 8 used by some tests has no
    // padding.
    const int stride = (width + 3) & ~3;
    for (int r = 0; r < height; ++r)
        for (int c = width; c < stride; ++c)
            f.pixels[r * stride + c] = char(0x5A);
    return BuildBmp(f);
}

// What the program's recognition gives for the same picture and detector.
QByteArray Expected(const QByteArray& bmp, CEdgeDetector& detector)
{
    CDib dib;
    QBuffer in;
    in.setData(bmp);
    in.open(QIODevice::ReadOnly);
    EXPECT_TRUE(dib.ReadBmp(in));
    const int w = dib.GetPixelSize().width(), h = dib.GetPixelSize().height();
    CPixelMatrix m(h, w);
    // Matrix row i is stored row m_nLastRow - i, so the order is turned round here and turned back
    // with the same expression below. Only w bytes are copied, which keeps the padding out of the
    // detector's sight.
    for (int i = 0; i < h; ++i)
        std::memcpy(m.m_pRows[i], dib.m_pBits + (dib.m_nLastRow - i) * dib.m_nStride, w);
    EXPECT_TRUE(detector.Detect(m));
    // Starting from a copy of the input means that the headers, colour table and padding must come
    // out of the tool unchanged; only the w pixel bytes of each row are replaced by what the
    // detector left in the matrix.
    QByteArray out = bmp;
    // A BMP file header stores the start of the pixel data as a 32-bit number at byte 10. Reading
    // it, rather than assuming a fixed header size, also covers files with a colour table.
    const int bitsOffset = static_cast<int>(Get32(bmp, 10));
    for (int i = 0; i < h; ++i)
        std::memcpy(out.data() + bitsOffset + (dib.m_nLastRow - i) * dib.m_nStride, m.m_pRows[i], w);
    return out;
}

// Each test gets a new folder that is removed with the fixture, so file names can repeat between
// tests. A folder that could not be made stops the test in SetUp, before its body runs.
class ZolvDetect : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Returns the full path so that a picture can be written and named as an argument in one
    // expression. A failed write is recorded, but the path still comes back.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        EXPECT_TRUE(WriteBytes(Path(name), bytes));
        return Path(name);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZolvDetect, CannyGivesTheRecognitionResultWithTheInputHeader)
{
    const QByteArray bmp = Picture();
    const QString in = Write("in.bmp", bmp);
    const Result r = RunTool({"--detector", "canny", in, Path("out.bmp")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    CCanny canny;
    const QByteArray expected = Expected(bmp, canny);
    EXPECT_EQ(ReadBytes(Path("out.bmp")), expected);
    // Without this check a tool that merely copied its input could pass on a picture where the
    // detector changes nothing.
    EXPECT_NE(expected, bmp);
}

// Image tools write only the colours a picture uses. The edge map's background is index 255,
// past such a table: the program completes the table with white, and so must the command.
TEST_F(ZolvDetect, AShortColourTableGetsAWhiteBackgroundAsInTheProgram)
{
    BmpFields f;
    f.width = 23;
    f.height = 19;
    f.colorsUsed = 16;
    // A grey ramp over the 16 entries: entry 0 is black, entry 2 is 34 and entry 15 is 255. An
    // index from 16 upwards has no entry in the file as it is written.
    for (int i = 0; i < 16; ++i)
        f.palette.append(qRgb(17 * i, 17 * i, 17 * i));
    // The texture adds 0 to 2, so the ground uses indices 2 to 4 and the disc 13 to 15. The
    // highest, 15, is still inside the table of 16, which makes the input itself a valid picture.
    f.pixels = PixelBlock8(f.width, f.height, [](int r, int c) {
        const int dr = r - 9, dc = c - 11;
        return std::uint8_t((dr * dr + dc * dc < 40 ? 13 : 2) + (r * 7 + c * 3) % 3);
    });
    const QByteArray bmp = BuildBmp(f);
    const QString in = Write("sixteen.bmp", bmp);
    for (const bool canny : {true, false}) {
        SCOPED_TRACE(canny ? "canny" : "shen");
        const QString out = Path(canny ? "canny.bmp" : "shen.bmp");
        const Result r = RunTool({"--quiet", "--detector", canny ? "canny" : "shen", in, out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();

        // The program's own road: the job's copy in and out, then the picture written.
        CDib dib;
        ASSERT_TRUE(dib.LoadFromPath(in));
        CRecognitionJob job;
        ASSERT_TRUE(job.CopyFrom(dib));
        std::unique_ptr<CEdgeDetector> detector;
        if (canny)
            detector = std::make_unique<CCanny>();
        else
            detector = std::make_unique<CShen>();
        ASSERT_TRUE(detector->Detect(job));
        ASSERT_TRUE(job.CopyTo(dib));
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dib.WriteBmp(written));
        // Compares whole files, so the header fields and the completed colour table are held to
        // the program's result along with the pixels.
        EXPECT_EQ(ReadBytes(out), written.data());

        QImage shown;
        // Qt's own BMP reader looks at the file here, so the colours counted below are those
        // another program would show, independent of how CDib reads its own output.
        ASSERT_TRUE(shown.load(out, "BMP"));
        const QImage rgb = shown.convertToFormat(QImage::Format_RGB32);
        int white = 0, black = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                // Each comparison adds 0 or 1. The two counts must add up to all 23 * 19 = 437
                // pixels, which leaves no room for a third colour, and white must exceed 437 / 2 =
                // 218.
                white += rgb.pixel(x, y) == qRgb(255, 255, 255);
                black += rgb.pixel(x, y) == qRgb(0, 0, 0);
            }
        EXPECT_EQ(white + black, f.width * f.height) << "only outlines and background";
        EXPECT_GT(black, 0) << "the circle's outline";
        EXPECT_GT(white, f.width * f.height / 2) << "the background shows white";
        EXPECT_EQ(rgb.pixel(0, 0), qRgb(255, 255, 255)) << "the white frame";
    }
}

TEST_F(ZolvDetect, ShenIsTheDefaultDetector)
{
    const QByteArray bmp = Picture(29, 21);
    const QString in = Write("in.bmp", bmp);
    // No detector is named here, so the comparison with Shen's result below pins the default. The
    // quiet option also makes any text on the error channel a failure.
    const Result r = RunTool({"--quiet", in, Path("out.bmp")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    CShen shen;
    CCanny canny;
    EXPECT_EQ(ReadBytes(Path("out.bmp")), Expected(bmp, shen));
    // If both detectors gave the same map, the comparison above would say nothing about which one
    // had run.
    EXPECT_NE(Expected(bmp, shen), Expected(bmp, canny)) << "the picture tells the detectors apart";
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(ZolvDetect, OptionsReachTheDetector)
{
    const QByteArray bmp = Picture();
    const QString in = Write("in.bmp", bmp);
    // Pairs a command line with a factory for the detector it should amount to. A factory rather
    // than an object gives each run a detector with fresh defaults, on which only the fields named
    // by the options are changed.
    struct Case {
        QStringList args;
        std::function<std::unique_ptr<CEdgeDetector>()> make;
    };
    const Case cases[] = {
        {{"--detector", "canny", "--sigma", "2", "--low", "10", "--high", "40"},
         [] {
             auto c = std::make_unique<CCanny>();
             c->m_fSigma = 2;
             c->m_nLow = 10;
             c->m_nHigh = 40;
             return c;
         }},
        {{"--high", "3", "--detector", "canny", "--low", "1"},
         [] {
             // Here the thresholds surround the detector's name, with the high one before it. The
             // tool reads thresholds as whole numbers for Canny but takes fractions for Shen, so
             // it cannot settle the value of "--high" until it knows the detector.
             auto c = std::make_unique<CCanny>();
             c->m_nLow = 1;
             c->m_nHigh = 3;
             return std::unique_ptr<CEdgeDetector>(std::move(c));
         }},
        {{"--smoothing", "0.5", "--ratio", "0.8", "--window", "5", "--hysteresis", "0", "--thinning", "2", "--low",
          "1.5", "--high", "2.5"},
         [] {
             // No detector is named, so these options must go to Shen as the default. All of its
             // settings are given at once, with fractional thresholds that Canny would refuse.
             auto s = std::make_unique<CShen>();
             s->m_dSmoothing = 0.5;
             s->m_dRatio = 0.8;
             s->m_nWindow = 5;
             s->m_bHysteresis = 0;
             s->m_nThinning = 2;
             s->m_dLow = 1.5;
             s->m_dHigh = 2.5;
             return std::unique_ptr<CEdgeDetector>(std::move(s));
         }},
    };
    // Each option alone too, so that one the tool dropped shows as the detector's defaults.
    // Shen's thresholds, ratio and hysteresis leave this picture's outlines as they are, and a
    // thinning factor of 0 thins as 1 does: the result cannot tell whether they arrived.
    auto canny = [](std::function<void(CCanny&)> set) {
        // The setter is captured by value because the returned factory is called long after the
        // parameter `set` is gone; a reference would dangle by then.
        return [set]() -> std::unique_ptr<CEdgeDetector> {
            auto c = std::make_unique<CCanny>();
            set(*c);
            return c;
        };
    };
    auto shen = [](std::function<void(CShen&)> set) {
        return [set]() -> std::unique_ptr<CEdgeDetector> {
            auto s = std::make_unique<CShen>();
            set(*s);
            return s;
        };
    };
    const Case single[] = {
        {{"--detector", "canny", "--sigma", "2"}, canny([](CCanny& c) { c.m_fSigma = 2; })},
        // Both ends of the range are allowed.
        {{"--detector", "canny", "--sigma", "0"}, canny([](CCanny& c) { c.m_fSigma = 0; })},
        {{"--detector", "canny", "--sigma", "255"}, canny([](CCanny& c) { c.m_fSigma = 255; })},
        {{"--detector", "canny", "--low", "1"}, canny([](CCanny& c) { c.m_nLow = 1; })},
        {{"--detector", "canny", "--high", "50"}, canny([](CCanny& c) { c.m_nHigh = 50; })},
        {{"--smoothing", "0.9"}, shen([](CShen& s) { s.m_dSmoothing = 0.9; })},
        {{"--window", "1"}, shen([](CShen& s) { s.m_nWindow = 1; })},
        {{"--thinning", "3"}, shen([](CShen& s) { s.m_nThinning = 3; })},
    };
    // Holds pointers, not copies. Both arrays live to the end of the test and do not change size,
    // so the pointers stay good through the loop below.
    std::vector<const Case*> all;
    for (const Case& k : cases)
        all.push_back(&k);
    for (const Case& k : single)
        all.push_back(&k);
    for (const Case* k : all) {
        const std::string args = k->args.join(' ').toStdString();
        const Result r = RunTool(QStringList(k->args) << "--quiet" << in << Path("out.bmp"));
        ASSERT_EQ(r.code, 0) << args << ": " << r.err.toStdString();
        auto detector = k->make();
        const QByteArray expected = Expected(bmp, *detector);
        EXPECT_EQ(ReadBytes(Path("out.bmp")), expected) << args;
        CCanny cannyDefaults;
        CShen shenDefaults;
        // The cast yields null for a Shen detector, which selects Shen's defaults. The comparison
        // has to be with the defaults of the same detector, or the difference between the two
        // detectors would hide an option without effect.
        CEdgeDetector& defaults = dynamic_cast<CCanny*>(detector.get()) ? static_cast<CEdgeDetector&>(cannyDefaults)
                                                                        : static_cast<CEdgeDetector&>(shenDefaults);
        // A map equal to the defaults would let a dropped option pass unseen, so the case itself
        // fails when its values do not show on this picture.
        EXPECT_NE(expected, Expected(bmp, defaults)) << args << " makes no difference on this picture";
    }
}

// The outlines of the shapes above hide Shen's ratio and hysteresis; smooth shading does not, so
// here an option the tool dropped or turned round shows in the map.
TEST_F(ZolvDetect, ShenRatioAndHysteresisReachTheDetector)
{
    BmpFields f;
    f.width = 41;
    f.height = 40;
    f.pixels = PixelBlock8(f.width, f.height, [](int r, int c) {
        // Slow waves plus a slope towards one corner. The sum stays between about 128 - 90 - 32 =
        // 6 and 128 + 90 + 31 = 249, so the clamp does not flatten any part of the shading; it
        // keeps a changed formula from wrapping round in the byte.
        return std::uint8_t(std::clamp(int(128 + 90 * std::sin(r * 0.37) * std::cos(c * 0.23) + 0.8 * (r - c)), 0, 255));
    });
    const QByteArray bmp = BuildBmp(f);
    const QString in = Write("smooth.bmp", bmp);
    CShen defaults;
    const QByteArray byDefault = Expected(bmp, defaults);
    struct Case {
        QStringList args;
        double ratio;
        int hysteresis;
    };
    // Cases 0 and 2 want the same map, as do 1 and 3: they repeat the settings in the other order
    // and with the equals form. Case 0 leaves hysteresis out and expects 1, which pins its default
    // too.
    const Case cases[] = {
        {{"--ratio", "0.02"}, 0.02, 1},
        {{"--ratio", "0.02", "--hysteresis", "0"}, 0.02, 0},
        {{"--hysteresis", "1", "--ratio=0.02"}, 0.02, 1},
        {{"--hysteresis=0", "--ratio", "0.02"}, 0.02, 0},
    };
    QList<QByteArray> maps;
    for (const Case& k : cases) {
        const std::string args = k.args.join(' ').toStdString();
        const Result r = RunTool(QStringList(k.args) << "--quiet" << in << Path("out.bmp"));
        ASSERT_EQ(r.code, 0) << args << ": " << r.err.toStdString();
        CShen shen;
        shen.m_dRatio = k.ratio;
        shen.m_bHysteresis = k.hysteresis;
        const QByteArray expected = Expected(bmp, shen);
        EXPECT_EQ(ReadBytes(Path("out.bmp")), expected) << args;
        EXPECT_NE(expected, byDefault) << args << " makes no difference on this picture";
        maps << expected;
    }
    // The ratio alone already sets every map apart from the default one. Only this comparison, of
    // two maps with the same ratio, shows that the hysteresis value counts.
    EXPECT_NE(maps[0], maps[1]) << "the hysteresis makes no difference at this ratio";
}

TEST_F(ZolvDetect, ProgressShowsTheStagesUnlessQuiet)
{
    const QString in = Write("in.bmp", Picture());
    Result r = RunTool({"--detector", "canny", in, Path("out.bmp")});
    ASSERT_EQ(r.code, 0);
    // The whole text is compared, so order, wording and the percentage padded to three places are
    // fixed, and no further line may appear. A single picture's lines carry no file name.
    EXPECT_EQ(r.err,
              QString::fromUtf8("  0% Detector de contorno Canny\n"
                                " 20% Suavizando con filtro gaussiano...\n"
                                " 40% Contorcionando en direcciones X e Y\n"
                                " 60% Contorcionando con la derivada\n"
                                " 75% Suprimiendo no máximos...\n"
                                " 85% Umbralado hysteresis...\n"
                                "100% Detección de contorno finalizada\n"));
    r = RunTool({"--detector", "canny", "--quiet", in, Path("out2.bmp")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // In a batch the pictures' lines mix: each one names its picture, and every picture shows
    // all its stages in order.
    const QString second = Write("second.bmp", Picture(8, 6));
    // Two jobs run side by side, so the order between the pictures is open and the text cannot be
    // compared as a whole. The lines are sorted by picture first, and then each list must equal
    // the full run of stages.
    r = RunTool({"--detector", "canny", "--jobs", "2", "--out-dir", Path("d"), in, second});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList stages = {"  0% Detector de contorno Canny",       " 20% Suavizando con filtro gaussiano...",
                                " 40% Contorcionando en direcciones X e Y", " 60% Contorcionando con la derivada",
                                QString::fromUtf8(" 75% Suprimiendo no máximos..."), " 85% Umbralado hysteresis...",
                                QString::fromUtf8("100% Detección de contorno finalizada")};
    QHash<QString, QStringList> seen;
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Matches the full path with its colon, so a line counts only for the picture it begins
        // with. A line that starts with neither path leaves the name empty and stops the test.
        const QString name = line.startsWith(in + ": ") ? in : line.startsWith(second + ": ") ? second : QString();
        ASSERT_FALSE(name.isEmpty()) << "a line without its picture: " << line.toStdString();
        // Cuts off the path and the two characters ": " after it, but not the blanks that pad the
        // percentage: "/x/in.bmp:  20% ..." leaves " 20% ...", as in the list of stages.
        seen[name] << line.mid(name.size() + 2);
    }
    EXPECT_EQ(seen.value(in), stages);
    EXPECT_EQ(seen.value(second), stages);
}

TEST_F(ZolvDetect, BatchGoesOnPastBadPicturesAndLeavesNoPartialFile)
{
    BmpFields colour;
    colour.width = 3;
    colour.height = 2;
    colour.bpp = 24;
    const QString good = Write("good.bmp", Picture());
    const QString c24 = Write("colour.bmp", BuildBmp(colour));
    // Four bytes: the BMP signature is right, but the file ends long before its header does. It
    // stands for a truncated picture, not for a file of another kind.
    const QString broken = Write("broken.bmp", QByteArray("BMxx"));
    const QString other = Write("other.bmp", Picture(8, 6));
    const QString outDir = Path("out");
    // The three bad pictures stand between the two good ones. The result of the last one is
    // therefore evidence that the batch went on after the failures.
    const Result r = RunTool({"--detector", "canny", "--jobs", "2", "--out-dir", outDir, good, c24,
                              Path("missing.bmp"), broken, other});
    // One failed picture is enough for code 1, although two results were written.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("El formato del bitmap es 24 bpp. Debe ser de 8 bpp")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("missing.bmp")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Error de lectura 1")) << r.err.toStdString();
    // Hidden entries are listed as well, so a temporary file under a dotted name would show.
    // Exactly the two good results may be there, with nothing for the colour, missing or broken
    // pictures.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"good.bmp", "other.bmp"}));
    CCanny canny;
    EXPECT_EQ(ReadBytes(QDir(outDir).filePath("other.bmp")), Expected(Picture(8, 6), canny));
}

// Held as 32 bits once read, but the user knows the file as 16.
TEST_F(ZolvDetect, ASixteenBitPictureWithMasksIsRefusedAsSixteenBits)
{
    const QString in = QStringLiteral(ZOLV_SOURCE_DIR "/tests/image/data/im-rgb565.bmp");
    const Result r = RunTool({"--quiet", in, Path("out.bmp")});
    EXPECT_EQ(r.code, 1);
    // Compares the complete message, so the refusal must be the only text and must give the depth
    // stored in the file.
    EXPECT_EQ(r.err, QStringLiteral("zolv-detect: %1: El formato del bitmap es 16 bpp. Debe ser de 8 bpp\n").arg(in))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("out.bmp")));
}

TEST_F(ZolvDetect, FailedPictureKeepsAnExistingOutput)
{
    BmpFields colour;
    colour.bpp = 4;
    const QString in = Write("four.bmp", BuildBmp(colour));
    // The output exists beforehand with text that is no picture. If the tool emptied or removed it
    // before checking the input's depth, the last comparison would show it.
    const QString out = Write("out.bmp", "previous");
    const Result r = RunTool({in, out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("El formato del bitmap es 4 bpp. Debe ser de 8 bpp")) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(out), QByteArray("previous"));

    // Here the input is good and the target folder is missing, so the run gets past the reading
    // and fails for the output alone.
    const Result w = RunTool({"--quiet", Write("in.bmp", Picture()), Path("no/such/dir/out.bmp")});
    EXPECT_EQ(w.code, 1);
    EXPECT_TRUE(w.err.contains("no se puede crear")) << w.err.toStdString();
}

TEST_F(ZolvDetect, BadCommandLinesAreRefusedInSpanish)
{
    const QString in = Write("in.bmp", Picture());
    const QString out = Path("out.bmp");
    struct Case {
        QStringList args;
        const char* says;
    };
    // These errors must give code 2, while code 1 stands for pictures that could not be done. A
    // "nan" compares false with both ends of a range, so it takes more than a test for too small
    // or too large to refuse it. Where the expected text ends in a line break, nothing may follow
    // the option's name on that line.
    const Case cases[] = {
        {{"--detector", "sobel", in, out}, "detector desconocido"},
        {{"--frobnicate", in, out}, "opción desconocida: --frobnicate"},
        {{"--detector", "canny", "--low", "1.5", in, out}, "valor no válido para --low"},
        {{"--detector", "canny", "--sigma", "abc", in, out}, "valor no válido para --sigma"},
        {{"--detector", "canny", "--sigma", "300", in, out}, "--sigma debe estar entre 0 y 255"},
        {{"--detector", "canny", "--sigma", "255.5", in, out}, "--sigma debe estar entre 0 y 255"},
        {{"--detector", "canny", "--sigma", "-0.5", in, out}, "--sigma debe estar entre 0 y 255"},
        {{"--detector", "canny", "--sigma=nan", in, out}, "--sigma debe estar entre 0 y 255"},
        {{"--sigma", "2", in, out}, "--sigma no se aplica al detector shen"},
        {{"--detector", "canny", "--window", "5", in, out}, "--window no se aplica al detector canny"},
        {{"--hysteresis", "2", in, out}, "--hysteresis debe ser 0 o 1"},
        {{"--jobs", "0", in, out}, "--jobs debe ser al menos 1"},
        {{"--ratio"}, "falta el valor de --ratio"},
        {{in}, "indique una imagen de entrada y una de salida"},
        // A third name is no second output: without --out-dir it is refused, nothing written.
        {{in, out, Path("third.bmp")}, "indique una imagen de entrada y una de salida"},
        {{"--out-dir", Path("d")}, "no se indicó ninguna imagen de entrada"},
        // An empty folder (an unset shell variable) must not turn the batch into IN OUT.
        {{"--out-dir", "", in, out}, "--out-dir necesita una carpeta"},
        {{"-q", in, out}, "opción desconocida: -q"},
        // A later value does not hide a bad earlier one, as with every other option.
        {{"--low", "abc", "--low", "5", in, out}, "valor no válido para --low: «abc»"},
        // The "--name=value" form: checked as the other one, and never on a flag.
        {{"--detector=canny", "--sigma=abc", in, out}, "valor no válido para --sigma: «abc»"},
        {{"--detector=sobel", in, out}, "detector desconocido: «sobel»"},
        {{"--frobnicate=3", in, out}, "opción desconocida: --frobnicate=3\n"},
        {{"--quiet=1", in, out}, "--quiet no admite ningún valor: «--quiet=1»"},
        {{"--help=", in, out}, "--help no admite ningún valor: «--help=»"},
        {{"--detector", "canny", "--sigma=", in, out}, "falta el valor de --sigma\n"},
        {{"--out-dir=", in}, "falta el valor de --out-dir\n"},
        // An option where a value should be: the value was left out.
        {{"--out-dir", "--jobs", "4", in}, "falta el valor de --out-dir"},
        {{"--out-dir", "--jobs=4", in}, "falta el valor de --out-dir"},
        {{"--out-dir", "--quiet", in}, "falta el valor de --out-dir"},
        {{"--out-dir", "--", in}, "falta el valor de --out-dir"},
        {{"--detector", "--sigma", "2", in, out}, "falta el valor de --detector"},
        {{"--detector", "canny", "--sigma", "--low", "3", in, out}, "falta el valor de --sigma"},
        {{"--jobs", "-h", in, out}, "falta el valor de --jobs"},
    };
    for (const Case& k : cases) {
        const Result r = RunTool(k.args);
        // The results are expected, not asserted, so one wrong answer does not keep the remaining
        // command lines from being tried. The expected phrase in the message tells which case it
        // was.
        EXPECT_EQ(r.code, 2) << k.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.says))) << k.says << " / " << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith(QString::fromUtf8("Pruebe «zolv-detect --help» para ver las opciones.\n")))
            << k.says << " / " << r.err.toStdString();
        // All cases with an output share this one name, and none may create it: a command line has
        // to be checked in full before the first picture is written.
        EXPECT_FALSE(QFile::exists(out)) << k.says;
    }
}

TEST_F(ZolvDetect, HelpIsInSpanishAndNamesEveryOption)
{
    // Asking for help is not an error: the text goes to the standard output and the code is 0,
    // without any picture being named.
    const Result r = RunTool({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("Uso: zolv-detect")) << r.out.toStdString();
    for (const char* option : {"--detector", "--sigma", "--low", "--high", "--smoothing", "--ratio", "--window",
                               "--hysteresis", "--thinning", "--out-dir", "--jobs", "--quiet", "--help"})
        EXPECT_TRUE(r.out.contains(option)) << option;
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("imágenes"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("--opción=valor"))) << r.out.toStdString();
}

TEST_F(ZolvDetect, DoubleDashEndsTheOptions)
{
    const QByteArray bmp = Picture();
    const QString in = Write("--odd.bmp", bmp);
    // The marker itself must be used up. Counted as a name it would make three names without an
    // output folder, which the tool refuses.
    const Result r = RunTool({"--detector", "canny", "--quiet", "--", in, Path("-out.bmp")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    CCanny canny;
    EXPECT_EQ(ReadBytes(Path("-out.bmp")), Expected(bmp, canny));
}

// No picture is ever replaced by an edge map, and no result by another picture's.
TEST_F(ZolvDetect, OutputsNeverOverwriteAnInputOrEachOther)
{
    const QByteArray first = Picture(), second = Picture(8, 6);
    ASSERT_TRUE(QDir(Path("")).mkpath("x") && QDir(Path("")).mkpath("y"));
    // Two different pictures share the file name p.bmp, so with one output folder both results
    // would land in the same place.
    const QString x = Write("x/p.bmp", first);
    const QString y = Write("y/p.bmp", second);
    const QString same = Write("same.bmp", first);
    CCanny canny;
    const QByteArray firstEdges = Expected(first, canny);

    // The output is the input under another spelling. Comparing the two arguments as text would
    // not notice that both lead to one file.
    Result r = RunTool({"--quiet", same, Path("./same.bmp")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("same.bmp")) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(same), first);

    // Sending the results to the input's own folder gives the result the input's name, so the
    // picture would be replaced without its path being repeated on the command line.
    r = RunTool({"--quiet", "--out-dir", Path("x"), x});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadBytes(x), first);

    // y/p.bmp is both an input and where x/p.bmp's result would go.
    r = RunTool({"--quiet", "--jobs", "1", "--out-dir", Path("y"), x, y});
    // The clash is between two different inputs, so checking each picture only against its own
    // result would find that y collides with itself but miss that x would land on y as well.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadBytes(y), second);

    r = RunTool({"--quiet", "--detector", "canny", "--out-dir", Path("d"), x, y});
    EXPECT_EQ(r.code, 1);
    // The three values go into one arg call, which fills all the places in a single pass. Chained
    // calls would look for placeholders again inside a path already inserted.
    EXPECT_EQ(r.err.toStdString(), QString::fromUtf8("zolv-detect: %1: su resultado iría a «%2», como el de «%3»\n")
                                       .arg(y, Path("d/p.bmp"), x)
                                       .toStdString());
    // The picture named first keeps the name. Its result must be there and whole, although the run
    // as a whole reports a failure.
    EXPECT_EQ(ReadBytes(Path("d/p.bmp")), firstEdges);

    // The same picture named twice is simply done once.
    r = RunTool({"--quiet", "--detector", "canny", "--jobs", "2", "--out-dir", Path("e"), x, Path("x/../x/p.bmp")});
    // Code 0 sets this apart from the clash above: two names for one file do not compete, even
    // when the second goes through "..".
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("e/p.bmp")), firstEdges);

    // A picture that is not there writes nothing, so it takes no name from another.
    r = RunTool({"--quiet", "--detector", "canny", "--out-dir", Path("f"), Path("z/p.bmp"), x});
    // Both names lead to f/p.bmp. The missing picture comes first and accounts for the code 1, yet
    // the place must still be free for x.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(Path("z/p.bmp"))) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("f/p.bmp")), firstEdges);
}

TEST_F(ZolvDetect, WriteFailuresSayWhyInSpanish)
{
    const QString in = Write("in.bmp", Picture());
    ASSERT_TRUE(QDir(Path("")).mkpath("folder.bmp"));
    // An ordinary file standing where one of the outputs expects a folder.
    Write("plain", "x");
    struct Case {
        QString out;
        QString says;
    };
    const Case cases[] = {
        {Path("no/such/dir/out.bmp"), QString::fromUtf8("no se puede crear «%1»: la carpeta «%2» no existe")
                                          .arg(Path("no/such/dir/out.bmp"), Path("no/such/dir"))},
        {Path("folder.bmp"), QString::fromUtf8("no se puede crear «%1»: es una carpeta").arg(Path("folder.bmp"))},
        {Path("plain/out.bmp"), QString::fromUtf8("no se puede crear «%1»: «%2» no es una carpeta")
                                    .arg(Path("plain/out.bmp"), Path("plain"))},
        // As from an unset shell variable.
        {QString(), QString::fromUtf8("no se puede crear el resultado: falta el nombre del archivo de salida")},
    };
    for (const Case& k : cases) {
        const Result r = RunTool({"--quiet", in, k.out});
        EXPECT_EQ(r.code, 1) << k.out.toStdString();
        EXPECT_TRUE(r.err.contains(k.says)) << r.err.toStdString();
    }
    // Folders where no file can be made although they look writable (to the superuser): the
    // system's own reason would be English.
    for (const QString& folder : {QStringLiteral("/proc"), QStringLiteral("/sys")}) {
        // Not every system has both folders; one that is absent is passed over, since it would
        // give the message for a missing folder instead.
        if (!QFileInfo(folder).isDir())
            continue;
        const QString out = folder + QStringLiteral("/zolv-detect-test.bmp");
        const Result r = RunTool({"--quiet", in, out});
        EXPECT_EQ(r.code, 1) << out.toStdString();
        const QString start = QString::fromUtf8("zolv-detect: no se puede crear «%1»: ").arg(out);
        // Which reason applies depends on the user and on the folder, so either is accepted. Both
        // end in a line break, so with the start checked as well the whole message is accounted
        // for and no English addition can slip in.
        const QStringList spanish = {QString::fromUtf8("no hay permiso de escritura\n"),
                                     QString::fromUtf8("no se pueden crear archivos en la carpeta «%1»\n").arg(folder)};
        EXPECT_TRUE(r.err.startsWith(start) && spanish.contains(r.err.mid(start.size()))) << r.err.toStdString();
    }
}

// A write that fails part-way (here past the size the system allows for a file) is told once,
// naming the file that could not be written, never the picture that was read.
TEST_F(ZolvDetect, AFailedWriteNamesTheOutput)
{
    const QString in = Write("in.bmp", Picture());
    const QString out = Path("out.bmp");
    QProcess p;
    // The limit of 0 lets a file be created but not grow. Ignoring XFSZ, which lasts through exec,
    // makes the write return an error instead of the signal ending the program. The tool's path
    // arrives as "$0" and its arguments as "$@"; exec puts the tool in the shell's place, so the
    // exit code read below is the tool's own.
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""),
                                        kTool, QStringLiteral("--quiet"), in, out});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              QString::fromUtf8("zolv-detect: %1: Error de escritura\n").arg(out).toStdString());
    // The output did not exist before, so the failed attempt must not leave an empty or partial
    // file under its name.
    EXPECT_FALSE(QFile::exists(out));
}

// With pictures under way side by side, each reading or writing message names its own picture.
TEST_F(ZolvDetect, ReadMessagesNameTheirPicture)
{
    const QString shortFile = Write("short.bmp", QByteArray("BMxx"));
    // 64 bytes are enough for the 14 and 40 bytes of the usual BMP headers, so this file fails on
    // its signature and not on its length. That gives it another message than the short file.
    const QString foreign = Write("foreign.bmp", QByteArray(64, 'x'));
    const QString good = Write("good.bmp", Picture());
    const Result r = RunTool({"--quiet", "--jobs", "3", "--out-dir", Path("out"), shortFile, foreign, good});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // Three jobs may report in any order, so each message is looked for among all the lines.
    // Matching the end of a line ties the picture's path to its own reason.
    for (const QString& expected : {shortFile + ": Error de lectura 1", foreign + ": Archivo CDib invalido"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(expected); }))
            << expected.toStdString() << " in " << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("out/good.bmp")));
}

// As an ordinary user, a picture that may not be read and outputs that may not be written are
// refused with the reason, and an existing output stays whole with nothing left beside it.
TEST_F(ZolvDetect, FilesTheUserMayNotReadOrWriteAreRefusedWithTheReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads and writes files whatever their permissions";
    constexpr auto kRead = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    // Reading and entering stay allowed while creating, renaming and deleting do not. Files
    // already inside can still be opened, which the checks after the loop need.
    constexpr auto kFolder = kRead | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    const QString good = Write("good.bmp", Picture());

    const QString closed = Write("closed.bmp", Picture());
    // The file exists and can be found, but only writing is permitted. The message must therefore
    // speak of permission to read, not of a missing picture.
    ASSERT_TRUE(QFile::setPermissions(closed, kWrite));
    Result r = RunTool({"--quiet", closed, Path("from-closed.bmp")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QString::fromUtf8("zolv-detect: no se puede abrir «%1»: no hay permiso de lectura\n").arg(closed));
    EXPECT_FALSE(QFile::exists(Path("from-closed.bmp")));

    const QByteArray old("an older output");
    const QString readOnly = Write("read-only.bmp", old);
    ASSERT_TRUE(QFile::setPermissions(readOnly, kRead));
    ASSERT_TRUE(QDir().mkpath(Path("locked")));
    const QString inLocked = Path("locked/old.bmp");
    ASSERT_TRUE(WriteBytes(inLocked, old));
    // The permissions are taken away only now, because the old output had to be created inside the
    // folder first.
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), kFolder));
    // Three different obstacles: a protected file in an open folder, an existing file in a closed
    // folder, and a new file in a closed folder. The first needs a check of the file itself, since
    // replacing it by renaming another over it would ask permission only of the folder.
    for (const QString& out : {readOnly, inLocked, Path("locked/new.bmp")}) {
        SCOPED_TRACE(out.toStdString());
        r = RunTool({"--quiet", good, out});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, QString::fromUtf8("zolv-detect: no se puede crear «%1»: no hay permiso de escritura\n").arg(out));
    }
    // Gives the write permission back so that the temporary folder can be emptied and removed
    // after the test.
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), kFolder | kWrite));
    EXPECT_EQ(ReadBytes(readOnly), old);
    EXPECT_EQ(ReadBytes(inLocked), old);
    EXPECT_EQ(QDir(Path("locked")).entryList(QDir::Files), QStringList{QStringLiteral("old.bmp")});
}

// Pictures and folders are named freely: every name reaches the files and the messages as
// written, placeholders, signs and letters beyond ASCII included.
TEST_F(ZolvDetect, UnusualNamesReachTheFilesAndTheMessagesUnchanged)
{
    const QByteArray bmp = Picture();
    CCanny canny;
    // The same pixels are used under all the names, so one expected map serves every round and any
    // difference must come from the name.
    const QByteArray edges = Expected(bmp, canny);
    BmpFields colour;
    colour.width = 4;
    colour.height = 3;
    colour.bpp = 24;
    const QByteArray colourBmp = BuildBmp(colour);
    // Among these are characters that need two UTF-16 units, signs a shell or HTML would
    // interpret, and the "%1" that QString::arg replaces. A message built by repeated arg calls
    // could swallow such a placeholder from the path.
    const char* const names[] = {
        "Ñandú ÁÉÍÓÚü.bmp", " dos  espacios .bmp", "comillas ' y \".bmp", "barra \\ inversa.bmp",
        "100% _x_ *.bmp",   "marcas %1 %2 & y.bmp", "<b>negrita.bmp", "emoji 🙂 𝄞.bmp",
        "-empieza con guion.bmp",
    };
    for (const char* raw : names) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // Dropping the four characters of ".bmp" turns the file name into a folder name as well,
        // so the odd characters stand in the directory part of the path too. The slash makes
        // mkpath create two levels.
        const QString folder = QString::fromUtf8("carpeta %1 ñ & ü/") + name.chopped(4);
        ASSERT_TRUE(QDir(Path("")).mkpath(folder));
        const QString in = Write(folder + "/" + name, bmp);

        // One input and one output, after "--" so that a leading dash is a name.
        const QString out = Path(folder + "/salida " + name);
        Result r = RunTool({"--detector", "canny", "--quiet", "--", in, out});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadBytes(out), edges);

        // Into an accented folder, under the input's own name.
        const QString outDir = Path(folder + "/resultados áé %1");
        r = RunTool({"--detector", "canny", "--quiet", "--out-dir", outDir, "--", in});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The test did not create the output folder, so the tool must have made it under exactly
        // this name for the result to be found.
        EXPECT_EQ(ReadBytes(QDir(outDir).filePath(name)), edges);

        // A refused picture is named whole in its message.
        const QString wrong = Write(folder + "/color " + name, colourBmp);
        r = RunTool({"--quiet", "--", wrong, Path(folder + "/nada.bmp")});
        EXPECT_EQ(r.code, 1);
        // A single arg call inserts the path without looking at it again, so a "%1" within the
        // name stays as it is in the expected text.
        EXPECT_EQ(r.err, QStringLiteral("zolv-detect: %1: El formato del bitmap es 24 bpp. Debe ser de 8 bpp\n").arg(wrong))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path(folder + "/nada.bmp")));
    }
}

// "--name=value" is the same as "--name value", for every option that takes a value.
TEST_F(ZolvDetect, OptionsTakeTheirValueAfterAnEqualsSign)
{
    const QByteArray bmp = Picture();
    const QString in = Write("in.bmp", bmp);
    CCanny canny;
    canny.m_fSigma = 2;
    canny.m_nLow = 10;
    canny.m_nHigh = 40;
    // The output folder and the number of jobs are given in the same form as the detector's
    // settings, so both options of the batch and options of the detector go through it in one run.
    Result r = RunTool({"--detector=canny", "--sigma=2", "--low=10", "--high=40", "--jobs=2", "--quiet",
                        "--out-dir=" + Path("d"), in});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("d/in.bmp")), Expected(bmp, canny));

    CShen shen;
    shen.m_dSmoothing = 0.5;
    shen.m_dRatio = 0.8;
    shen.m_nWindow = 5;
    shen.m_bHysteresis = 0;
    shen.m_nThinning = 2;
    // The detector's name comes after the settings that depend on it, and the fractional
    // thresholds would be refused for Canny. The name must count for the whole command line,
    // wherever it stands.
    r = RunTool({"--smoothing=0.5", "--ratio=0.8", "--window=5", "--hysteresis=0", "--thinning=2", "--low=1.5",
                 "--high=2.5", "--detector=shen", "--quiet", in, Path("shen.bmp")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("shen.bmp")), Expected(bmp, shen));
    CShen defaults;
    // Shows that the settings matter on this picture; otherwise the comparison above would also
    // hold for a tool that ignored them all.
    EXPECT_NE(Expected(bmp, shen), Expected(bmp, defaults));
}

// A shell under a decimal comma reads the real options as under C, in both forms, and refuses
// the comma form with the same message.
TEST_F(ZolvDetect, RealOptionsReadTheSameUnderADecimalCommaLocale)
{
    const QStringList locales = UserLocale::CommaLocales();
    if (locales.isEmpty())
        GTEST_SKIP() << UserLocale::Missing();
    const QByteArray bmp = Picture();
    const QString in = Write("in.bmp", bmp);
    CCanny canny;
    // 1.5 is exact in a float, so the detector set up here and the value read from text can agree
    // to the last bit. Cut off at the point it would be 1, which the check below sets apart from
    // it.
    canny.m_fSigma = 1.5f;
    const QByteArray cannyWanted = Expected(bmp, canny);
    CCanny cannyDefaults;
    ASSERT_NE(cannyWanted, Expected(bmp, cannyDefaults)) << "the picture must tell sigma 1.5 from 1";
    CShen shen;
    shen.m_dSmoothing = 0.5;
    shen.m_dLow = 1.5;
    shen.m_dHigh = 2.5;
    const QByteArray shenWanted = Expected(bmp, shen);
    CShen shenDefaults;
    ASSERT_NE(shenWanted, Expected(bmp, shenDefaults));
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        // The empty second argument leaves the working directory alone. The locale reaches the
        // tool through its environment only, so the test program itself keeps reading and writing
        // numbers as before.
        Result r = RunTool({"--detector", "canny", "--sigma", "1.5", "--quiet", in, Path("a.bmp")}, {}, locale);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadBytes(Path("a.bmp")), cannyWanted);
        r = RunTool({"--detector=canny", "--sigma=1.5", "--quiet", in, Path("b.bmp")}, {}, locale);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadBytes(Path("b.bmp")), cannyWanted);
        r = RunTool({"--smoothing", "0.5", "--low=1.5", "--high", "2.5", "--quiet", in, Path("c.bmp")}, {}, locale);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadBytes(Path("c.bmp")), shenWanted);
        r = RunTool({"--detector", "canny", "--sigma", "1,5", in, Path("d.bmp")}, {}, locale);
        EXPECT_EQ(r.code, 2);
        // Without the quiet option progress lines would be allowed, so finding the refusal at the
        // very start shows that the value was checked before any work began.
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8("zolv-detect: valor no válido para --sigma: «1,5»\n")))
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("d.bmp")));
    }
}

// A value left out never turns the next option into a file name; a folder or a number that
// looks like an option is still given with "=" (or a negative number as it is).
TEST_F(ZolvDetect, AnOptionIsNeverTakenAsTheValueOfAnother)
{
    const QByteArray bmp = Picture();
    Write("in.bmp", bmp);
    // Runs inside the test folder with a relative name. Had "--jobs" been taken for the folder,
    // "4" and "in.bmp" would have become pictures and a folder called "--jobs" would stand in the
    // listing below.
    Result r = RunTool({"--out-dir", "--jobs", "4", "in.bmp"}, Path(""));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(QString::fromUtf8("zolv-detect: falta el valor de --out-dir"))) << r.err.toStdString();
    EXPECT_EQ(QDir(Path("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(),
              "in.bmp");

    // After an equals sign the same text can only be a value, so here it does name the folder, and
    // the result is looked for inside it.
    r = RunTool({"--detector", "canny", "--quiet", "--out-dir=--jobs", "in.bmp"}, Path(""));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    CCanny canny;
    EXPECT_EQ(ReadBytes(Path("--jobs/in.bmp")), Expected(bmp, canny));

    // A negative number starts with a dash but is no option, so it must reach the detector as the
    // window's value. The result is compared with a detector given the same -1.
    r = RunTool({"--quiet", "--window", "-1", "in.bmp", "w.bmp"}, Path(""));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    CShen shen;
    shen.m_nWindow = -1;
    EXPECT_EQ(ReadBytes(Path("w.bmp")), Expected(bmp, shen));
}

// Ctrl-C or a termination in the middle of a batch ends it at once with the shell's status for
// that signal: the results already written stay whole, nothing more is written, and no
// temporary file is left beside them.
TEST_F(ZolvDetect, AnInterruptStopsTheBatchAndLeavesOnlyWholeFiles)
{
    const QByteArray bmp = Picture(1024, 1024);
    const QString original = Write("picture.bmp", bmp);
    CShen shen;
    const QByteArray edges = Expected(bmp, shen);
    // Many names of one file (links are not taken for the same picture twice), enough for a
    // batch that takes seconds.
    const int count = 1000;
    ASSERT_TRUE(QDir(Path("")).mkpath("in"));
    QStringList inputs;
    for (int k = 0; k < count; ++k) {
        inputs << Path(QString("in/p%1.bmp").arg(k));
        // Hard links give each name the same content without a thousand copies of a megabyte on
        // the disk, and one expected map serves for all of the results.
        ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(inputs.back()).constData()), 0);
    }
    // A shell reports a program ended by a signal as 128 plus the signal's number: SIGINT is 2,
    // giving 130, and SIGTERM is 15, giving 143.
    struct Case {
        int signal;
        bool quiet;
        int status;
    };
    for (const Case& k : {Case{SIGINT, false, 130}, Case{SIGTERM, false, 143}, Case{SIGINT, true, 130}}) {
        SCOPED_TRACE(testing::Message() << "signal " << k.signal << (k.quiet ? ", quiet" : ""));
        // The signal and the quiet flag make up the name, so the cases write to "out20", "out150"
        // and "out21". Results of one case cannot be counted in the next.
        const QString outDir = Path(QString("out%1%2").arg(k.signal).arg(k.quiet));
        QStringList args = {"--jobs", "2", "--out-dir", outDir};
        if (k.quiet)
            args << "--quiet";
        QProcess p;
        p.start(kTool, args << inputs);
        ASSERT_TRUE(p.waitForStarted());
        QByteArray err;
        // Under way: a stage has been reported, or (quiet) the first result is being written.
        const bool running = WaitFor(
            [&] {
                // Reading empties the process's buffer, so the pieces are gathered in `err`. The
                // closing message is judged on the whole text, including what came while waiting.
                err += p.readAllStandardError();
                // A quiet run prints no stage to wait for, so the first entry in the folder,
                // hidden ones included, serves as the sign. A signal sent earlier could arrive
                // before the tool is ready to handle it.
                return k.quiet ? !QDir(outDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                               : err.contains('%');
            },
            30000);
        ASSERT_TRUE(running) << err.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), k.signal), 0);
        ASSERT_TRUE(p.waitForFinished(30000)) << "the batch did not stop";
        err += p.readAllStandardError();
        // A process that the signal itself killed would count as crashed. A normal exit means that
        // the tool took the signal, tidied up and chose the status itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), k.status);
        const QString text = QString::fromUtf8(err);
        EXPECT_TRUE(text.endsWith("zolv-detect: interrumpido\n")) << text.toStdString();
        // Two workers are under way when the signal comes, but the interruption is announced once
        // for the batch, not once for each of them.
        EXPECT_EQ(text.count("interrumpido"), 1) << text.toStdString();
        const QStringList left = QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Fewer results than inputs shows that the signal really cut the batch short. Had all 1000
        // been written, the checks on what is left would prove nothing about an interruption.
        EXPECT_LT(left.size(), count) << "the batch ran to its end";
        for (const QString& name : left) {
            // Results carry the names of their inputs, so an entry without a namesake in the input
            // folder is a leftover, such as a temporary file. An empty folder passes as well,
            // since no result need be finished yet.
            EXPECT_TRUE(QFileInfo(inputs.first()).dir().exists(name)) << name.toStdString() << " is not a result";
            EXPECT_EQ(ReadBytes(QDir(outDir).filePath(name)), edges) << name.toStdString() << " is not whole";
        }
    }
}

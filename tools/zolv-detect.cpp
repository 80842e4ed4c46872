// zolv-detect: runs an edge detector over 8-bit BMP pictures exactly as the program's
// recognition does, and writes the edge maps as BMP files.

#include "detect/CCanny.h"
#include "detect/CShen.h"
#include "image/CDib.h"
#include "image/CPixelMatrix.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kHelp =
    "Uso: zolv-detect [opciones] ENTRADA.bmp SALIDA.bmp\n"
    "     zolv-detect [opciones] --out-dir CARPETA ENTRADA.bmp...\n"
    "\n"
    "Detecta los contornos de imágenes BMP de 8 bits por píxel como lo hace la orden\n"
    "«Reconocer» del programa y escribe el mapa de contornos (negro sobre blanco) en un\n"
    "archivo BMP con la misma cabecera que la entrada; una tabla de colores de menos de\n"
    "256 entradas se completa con blanco, como en el programa.\n"
    "\n"
    "Opciones:\n"
    "  --detector canny|shen  detector a usar (por omisión: shen)\n"
    "  --sigma S              Canny: desviación estándar del filtro gaussiano (0 a 255; 1)\n"
    "  --low N, --high N      umbrales bajo y alto (Canny: enteros, 5 y 3;\n"
    "                         Shen: reales, 20 y 22)\n"
    "  --smoothing B          Shen: factor de suavizado del filtro ISEF (0.035)\n"
    "  --ratio R              Shen: proporción para estimar los umbrales (0.99)\n"
    "  --window N             Shen: ancho de la ventana del gradiente adaptativo (7)\n"
    "  --hysteresis 0|1       Shen: 1 usa dos umbrales, 0 uno solo (1)\n"
    "  --thinning N           Shen: factor de angostura (1)\n"
    "  --out-dir CARPETA      escribe cada resultado en CARPETA con el nombre de su entrada\n"
    "  --jobs N               imágenes procesadas a la vez (por omisión: una por núcleo)\n"
    "  --quiet                no muestra el progreso de las etapas\n"
    "  --help                 muestra esta ayuda\n"
    "  --                     lo que sigue son imágenes, aunque empiecen por «-»\n"
    "\n"
    "Las opciones con valor se escriben también --opción=valor (por ejemplo --sigma=1.5);\n"
    "así se da un valor que se escribe como una opción de la orden (--out-dir=--jobs).\n"
    "\n"
    "Un resultado nunca reemplaza una imagen de entrada ni el resultado de otra imagen.\n"
    "El progreso de cada etapa se escribe en la salida de errores. El programa termina con\n"
    "estado 0 si todas las imágenes se procesaron, 1 si alguna falló, 2 si las opciones\n"
    "no son válidas, y 130 (Ctrl-C) o 143 (señal de terminación) si se interrumpió; lo\n"
    "interrumpido no deja ningún archivo a medio escribir.\n";

void Error(const QString& text) { std::fprintf(stderr, "zolv-detect: %s\n", qUtf8Printable(text)); }

// The picture this worker is on, so that the messages of the picture code, shown from several
// workers at once, can be told apart; and whether one of them has already said why it failed.
thread_local QString t_picture;
thread_local bool t_told = false;

int ShowMessage(const MessageBoxRequest& request)
{
    Error(t_picture.isEmpty() ? request.text : t_picture + ": " + request.text);
    t_told = true;
    return IDOK;
}

// The signal (SIGINT, SIGTERM) that asked the batch to stop, 0 while none has. The handler only
// sets it and wakes the main thread through a pipe, which then stops the runs in progress.
std::atomic<int> g_interrupt{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
int g_wake[2] = {-1, -1};

extern "C" void OnInterrupt(int signal)
{
    int none = 0;
    g_interrupt.compare_exchange_strong(none, signal);
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

bool Interrupted() { return g_interrupt.load() != 0; }

// The detectors now running, so that an interrupt can stop them at their next stage rather than
// wait for whole pictures.
class RunningDetectors {
public:
    // False when the batch has been interrupted: the picture is then not started.
    bool Add(CEdgeDetector* detector)
    {
        const std::lock_guard lock(m_mutex);
        if (Interrupted())
            return false;
        m_detectors.push_back(detector);
        return true;
    }
    void Remove(CEdgeDetector* detector)
    {
        const std::lock_guard lock(m_mutex);
        m_detectors.erase(std::find(m_detectors.begin(), m_detectors.end(), detector));
    }
    void StopAll()
    {
        const std::lock_guard lock(m_mutex);
        for (CEdgeDetector* detector : m_detectors)
            detector->RequestStop();
    }

private:
    std::mutex m_mutex;
    std::vector<CEdgeDetector*> m_detectors;
};

RunningDetectors g_running;

struct Options {
    bool canny = false;
    CCanny cannyProto;
    CShen shenProto;
    QString outDir;
    bool outDirGiven = false;
    QStringList inputs;
    int jobs = 0;
    bool quiet = false;
    QStringList cannyOnly, shenOnly; // options given that belong to one detector
};

struct Job {
    QString in, out;
};

const QStringList kFlags = {"--quiet", "--help", "-h"};
const QStringList kWithValue = {"--detector", "--sigma",  "--low",        "--high",     "--smoothing", "--ratio",
                                "--window",   "--thinning", "--hysteresis", "--jobs",     "--out-dir"};

bool IsFlag(const QString& name) { return kFlags.contains(name); }
bool TakesValue(const QString& name) { return kWithValue.contains(name); }

// One of this command's options, in either form; "--" too, which ends them.
bool IsOption(const QString& arg)
{
    if (arg == "--" || IsFlag(arg))
        return true;
    const QString name = arg.startsWith("--") ? arg.left(arg.indexOf('=')) : arg;
    return TakesValue(name) || IsFlag(name);
}

// Parses "--name value" and "--name=value"; false (with the message shown) on the first bad one.
bool Parse(const QStringList& args, Options& o, bool& help)
{
    auto number = [](const QString& name, const QString& text, auto parse) {
        bool ok = false;
        const auto v = parse(text, &ok);
        if (!ok)
            Error(QString("valor no válido para %1: «%2»").arg(name, text));
        return std::make_pair(ok, v);
    };
    auto toInt = [](const QString& t, bool* ok) { return t.toInt(ok); };
    auto toReal = [](const QString& t, bool* ok) { return t.toDouble(ok); };
    QList<std::pair<QString, QString>> thresholds; // every --low and --high, in order
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        // After "--" even a name that begins with a dash is a picture.
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            o.inputs << arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" as well as "--name value", as with the usual command-line tools.
        const qsizetype eq = arg.startsWith("--") ? arg.indexOf('=') : -1;
        const QString a = eq < 0 ? arg : arg.left(eq);
        if (IsFlag(a)) {
            if (eq >= 0) {
                Error(QString("%1 no admite ningún valor: «%2»").arg(a, arg));
                return false;
            }
            if (a == "--quiet") {
                o.quiet = true;
                continue;
            }
            help = true;
            return true;
        }
        if (!TakesValue(a)) {
            Error(QString("opción desconocida: %1").arg(arg));
            return false;
        }
        // An option name where the value should be means the value was left out: taken as the
        // value, "--out-dir --jobs 4" would make a folder "--jobs" and lose the option.
        if (eq < 0 && (i + 1 >= args.size() || IsOption(args[i + 1]))) {
            Error(i + 1 >= args.size() ? QString("falta el valor de %1").arg(a)
                                       : QString("falta el valor de %1 (le sigue la opción %2)").arg(a, args[i + 1]));
            return false;
        }
        if (eq >= 0 && eq + 1 == arg.size()) {
            Error(QString("falta el valor de %1").arg(a));
            return false;
        }
        const QString v = eq < 0 ? args[++i] : arg.mid(eq + 1);
        if (a == "--detector") {
            if (v != "canny" && v != "shen") {
                Error(QString("detector desconocido: «%1» (use canny o shen)").arg(v));
                return false;
            }
            o.canny = v == "canny";
        } else if (a == "--out-dir") {
            // Empty, as from an unset shell variable, it would make two inputs read as IN OUT.
            if (v.isEmpty()) {
                Error(QString("%1 necesita una carpeta").arg(a));
                return false;
            }
            o.outDir = v;
            o.outDirGiven = true;
        } else if (a == "--low" || a == "--high") {
            thresholds.append({a, v});
        } else if (a == "--sigma") {
            const auto [ok, s] = number(a, v, toReal);
            if (!ok)
                return false;
            if (!(s >= 0 && s <= 255)) {
                Error(QString("%1 debe estar entre 0 y 255").arg(a));
                return false;
            }
            o.cannyProto.m_fSigma = static_cast<float>(s);
            o.cannyOnly << a;
        } else if (a == "--jobs") {
            const auto [ok, n] = number(a, v, toInt);
            if (!ok)
                return false;
            if (n < 1) {
                Error(QString("%1 debe ser al menos 1").arg(a));
                return false;
            }
            o.jobs = n;
        } else if (a == "--hysteresis") {
            if (v != "0" && v != "1") {
                Error(QString("%1 debe ser 0 o 1").arg(a));
                return false;
            }
            o.shenProto.m_bHysteresis = v.toInt();
            o.shenOnly << a;
        } else if (a == "--window" || a == "--thinning") {
            const auto [ok, n] = number(a, v, toInt);
            if (!ok)
                return false;
            (a == "--window" ? o.shenProto.m_nWindow : o.shenProto.m_nThinning) = n;
            o.shenOnly << a;
        } else {
            const auto [ok, r] = number(a, v, toReal);
            if (!ok)
                return false;
            (a == "--smoothing" ? o.shenProto.m_dSmoothing : o.shenProto.m_dRatio) = r;
            o.shenOnly << a;
        }
    }
    // The thresholds' type depends on the detector, which may come after them.
    for (const auto& [name, text] : std::as_const(thresholds)) {
        if (o.canny) {
            const auto [ok, n] = number(name, text, toInt);
            if (!ok)
                return false;
            (name == "--low" ? o.cannyProto.m_nLow : o.cannyProto.m_nHigh) = n;
        } else {
            const auto [ok, r] = number(name, text, toReal);
            if (!ok)
                return false;
            (name == "--low" ? o.shenProto.m_dLow : o.shenProto.m_dHigh) = r;
        }
    }
    const QStringList& wrong = o.canny ? o.shenOnly : o.cannyOnly;
    if (!wrong.isEmpty()) {
        Error(QString("%1 no se aplica al detector %2").arg(wrong.first(), o.canny ? "canny" : "shen"));
        return false;
    }
    return true;
}

// Progress lines as the progress window would show them: the bar's percentage and the stage,
// after the picture's name when several are under way.
class ProgressPrinter {
public:
    explicit ProgressPrinter(const QString& name)
        : m_owner([prefix = name.isEmpty() ? QByteArray() : (name + ": ").toUtf8()](UINT message, WPARAM percent,
                                                                                     LPARAM text) -> LRESULT {
              // Once interrupted, the stages still reported are not shown and stop the run.
              if (Interrupted())
                  return 1;
              if (message == WM_RECOG_PROGRESS && text)
                  std::fprintf(stderr, "%s%3u%% %s\n", prefix.constData(), static_cast<unsigned>(percent),
                               reinterpret_cast<const char*>(text));
              return 0;
          })
    {
    }
    CWindowHandle Handle() const { return m_owner.Handle(); }

private:
    CWindowHandleOwner m_owner;
};

// Where a path leads, so that two spellings of one file compare equal.
QString FileKey(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? info.absolutePath() : dir) + '/' + info.fileName();
}

// Qt's own reasons are in English; the usual ones are said here in Spanish.
QString CreateFailure(const QString& path, const QSaveFile& file)
{
    const QFileInfo info(path);
    if (info.isDir())
        return "es una carpeta";
    const QFileInfo dir(info.path());
    if (!dir.exists())
        return QString("la carpeta «%1» no existe").arg(info.path());
    if (!dir.isDir())
        return QString("«%1» no es una carpeta").arg(info.path());
    if (!dir.isWritable() || (info.exists() && !info.isWritable()))
        return "no hay permiso de escritura";
    // What is left is the temporary file that is written first, beside the output.
    switch (file.error()) {
    case QFileDevice::ResourceError: return "hay demasiados archivos abiertos";
    case QFileDevice::WriteError: return "no hay permiso de escritura";
    default: return QString("no se pueden crear archivos en la carpeta «%1»").arg(info.path());
    }
}

// Why the written file could not take the output's name, in Spanish as well.
QString CommitFailure(const QSaveFile& file)
{
    switch (file.error()) {
    case QFileDevice::ResourceError: return "no queda espacio en el disco";
    case QFileDevice::RenameError: return "no se pudo reemplazar el archivo";
    default: return "error de escritura";
    }
}

// One picture, start to end; false after telling why.
bool RunOne(const Job& job, const Options& o, const CWindowHandle& progress, int threads)
{
    if (Interrupted())
        return false;
    if (!QFileInfo(job.in).isFile()) {
        Error(QString("no se puede abrir «%1»").arg(job.in));
        return false;
    }
    if (!QFileInfo(job.in).isReadable()) {
        Error(QString("no se puede abrir «%1»: no hay permiso de lectura").arg(job.in));
        return false;
    }
    t_picture = job.in;
    t_told = false;
    CDib dib;
    if (!dib.LoadFromPath(job.in)) {
        if (!t_told)
            Error(QString("no se pudo leer «%1»").arg(job.in));
        return false;
    }
    if (dib.GetBitsPerPixel() != 8) {
        Error(QString("%1: El formato del bitmap es %2 bpp. Debe ser de 8 bpp").arg(job.in, QString::number(dib.GetFileBitsPerPixel())));
        return false;
    }
    const int width = dib.GetPixelSize().width();
    const int height = dib.GetPixelSize().height();
    CPixelMatrix matrix;
    if (!matrix.Create(height, width)) {
        Error(QString("%1: no hay memoria suficiente").arg(job.in));
        return false;
    }
    for (int i = 0; i < height; ++i)
        std::memcpy(matrix.m_pRows[i], dib.m_pBits + static_cast<std::ptrdiff_t>(dib.m_nLastRow - i) * dib.m_nStride,
                    static_cast<size_t>(width));

    std::unique_ptr<CEdgeDetector> detector;
    if (o.canny) {
        auto c = std::make_unique<CCanny>(o.cannyProto);
        c->m_nThreads = threads;
        detector = std::move(c);
    } else {
        auto s = std::make_unique<CShen>(o.shenProto);
        s->m_nThreads = threads;
        detector = std::move(s);
    }
    if (!o.quiet)
        detector->m_hWndProgress = progress;
    if (!g_running.Add(detector.get()))
        return false;
    const bool detected = detector->Detect(matrix);
    g_running.Remove(detector.get());
    // An interrupted batch writes nothing more, even a picture whose last stage could not stop.
    if (Interrupted())
        return false;
    if (!detected) {
        Error(QString("%1: la detección no terminó (no hay memoria suficiente)").arg(job.in));
        return false;
    }
    // The background is index 255: past a short colour table it would show black, as the whole
    // edge map then would. The program completes the table in the same way.
    if (!dib.CompleteColorTable()) {
        Error(QString("%1: no hay memoria suficiente").arg(job.in));
        return false;
    }
    for (int i = 0; i < height; ++i)
        std::memcpy(dib.m_pBits + static_cast<std::ptrdiff_t>(dib.m_nLastRow - i) * dib.m_nStride, matrix.m_pRows[i],
                    static_cast<size_t>(width));
    dib.BitsChanged();

    // As from an unset shell variable; Qt would only fail at the end, with a reason of its own.
    if (job.out.isEmpty()) {
        Error("no se puede crear el resultado: falta el nombre del archivo de salida");
        return false;
    }
    // Written aside and renamed at the end: a failure never leaves half a file behind.
    QSaveFile out(job.out);
    if (!out.open(QIODevice::WriteOnly)) {
        Error(QString("no se puede crear «%1»: %2").arg(job.out, CreateFailure(job.out, out)));
        return false;
    }
    // The picture code's own message is then about the output, and says it is.
    t_picture = job.out;
    t_told = false;
    if (!dib.WriteBmp(out)) {
        out.cancelWriting();
        if (!t_told)
            Error(QString("no se pudo escribir «%1»").arg(job.out));
        return false;
    }
    if (Interrupted()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        Error(QString("no se pudo escribir «%1»: %2").arg(job.out, CommitFailure(out)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetMessageBoxPresenter(ShowMessage);
    QStringList args = app.arguments();
    args.removeFirst();

    Options o;
    bool help = false;
    if (!Parse(args, o, help)) {
        std::fprintf(stderr, "Pruebe «zolv-detect --help» para ver las opciones.\n");
        return 2;
    }
    if (help) {
        std::fputs(kHelp, stdout);
        return 0;
    }

    std::vector<Job> jobs;
    if (!o.outDirGiven) {
        if (o.inputs.size() != 2) {
            Error("indique una imagen de entrada y una de salida, o --out-dir y las entradas");
            std::fprintf(stderr, "Pruebe «zolv-detect --help» para ver las opciones.\n");
            return 2;
        }
        jobs.push_back({o.inputs[0], o.inputs[1]});
    } else {
        if (o.inputs.isEmpty()) {
            Error("no se indicó ninguna imagen de entrada");
            std::fprintf(stderr, "Pruebe «zolv-detect --help» para ver las opciones.\n");
            return 2;
        }
        if (!QDir().mkpath(o.outDir)) {
            Error(QString("no se puede crear la carpeta «%1»").arg(o.outDir));
            return 1;
        }
        for (const QString& in : o.inputs)
            jobs.push_back({in, QDir(o.outDir).filePath(QFileInfo(in).fileName())});
    }

    // An edge map never replaces a picture of the command, nor another picture's result: the
    // originals would be lost, or a batch would read a picture another worker is writing.
    int refused = 0;
    {
        QSet<QString> inputKeys;
        for (const Job& job : jobs)
            if (QFileInfo::exists(job.in))
                inputKeys.insert(FileKey(job.in));
        QSet<QString> done;
        QHash<QString, QString> claimed; // output -> the input that writes it
        std::vector<Job> kept;
        for (const Job& job : jobs) {
            const QString in = FileKey(job.in), out = FileKey(job.out);
            if (done.contains(in))
                continue; // the same picture named again
            done.insert(in);
            if (inputKeys.contains(out)) {
                Error(QString("%1: no se escribe el resultado en «%2», que es una imagen de entrada")
                          .arg(job.in, job.out));
                ++refused;
            } else if (claimed.contains(out)) {
                Error(QString("%1: su resultado iría a «%2», como el de «%3»").arg(job.in, job.out, claimed[out]));
                ++refused;
            } else {
                // One that is not there fails before writing, so it takes no name from another.
                if (QFileInfo::exists(job.in))
                    claimed.insert(out, job.in);
                kept.push_back(job);
            }
        }
        jobs = std::move(kept);
    }
    if (jobs.empty())
        return 1;

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::min<int>(o.jobs > 0 ? o.jobs : cores, static_cast<int>(jobs.size()));
    // The cores not taken by whole pictures go to the rows of each picture.
    const int threads = std::max(1, cores / workers);

    // Ctrl-C or a termination stops the runs at their next stage and leaves no file half written.
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        Error("no se pudo preparar la interrupción de las imágenes");
        return 1;
    }
    QSocketNotifier wake(g_wake[0], QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
        }
        g_running.StopAll();
    });
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);

    std::vector<std::unique_ptr<ProgressPrinter>> progress;
    for (const Job& job : jobs)
        progress.push_back(std::make_unique<ProgressPrinter>(jobs.size() > 1 ? job.in : QString()));
    std::atomic<size_t> next{0};
    std::atomic<int> failures{refused};
    std::atomic<int> running{workers};
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t k; !Interrupted() && (k = next++) < jobs.size();)
                if (!RunOne(jobs[k], o, progress[k]->Handle(), threads))
                    ++failures;
            if (--running == 0)
                QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
    // The progress lines are printed here, on the thread that owns the progress window.
    app.exec();
    for (std::thread& t : pool)
        t.join();
    if (const int signal = g_interrupt.load()) {
        Error("interrumpido");
        return 128 + signal;
    }
    return failures ? 1 : 0;
}

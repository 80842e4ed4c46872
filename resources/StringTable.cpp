/*
 * Keeps the program's texts in one hash keyed by number and hands them out whole or cut in two.
 * AfxLoadString does the lookup; AfxLoadPrompt and AfxLoadToolTip call it and split the result at
 * the first line break. A number that is not in the table passes through all three as an empty
 * string, so callers need no separate check.
 */
#include "resources/StringTable.h"

#include "resources/resource.h"

#include <QHash>

namespace {
// The hash is built on the first call and kept until the program ends; later calls return the same
// object. The key is the bare number, whatever kind of resource it belongs to, so a number can
// have just one string: a second entry with the same number would replace the first.
const QHash<unsigned, QString>& Table()
{
    static const QHash<unsigned, QString> table = {
        {IDR_MAINFRAME, QStringLiteral("ZOLV")},
        {IDR_ZOLVTYPE, QStringLiteral("\nZOLV\nZOLV\nBitmap (*.bmp)\n.bmp\nZOLV.Document\nZOLV Document")},
        {IDR_DICTIONARYTYPE,
         QStringLiteral("\nDiccionario\nListado de imagenes\nDiccionario (*.mdb)\n.mdb\nZOLV.Document\nZOLV Document")},
        {IDR_BEZIERTYPE,
         QStringLiteral("\nFigura\nEditor de figuras\nFiguras (*.pgm)\n.pgm\nZOLV.Document\nZOLV Document")},
        {IDS_APP_TITLE, QStringLiteral("ZOLV")},
        {IDS_IDLEMESSAGE, QStringLiteral("Preparado")},
        {ID_INDICATOR_CAPS, QStringLiteral("MAY")},
        {ID_INDICATOR_NUM, QStringLiteral("NUM")},
        {ID_INDICATOR_SCRL, QStringLiteral("DESP")},
        {ID_OPTIONS, QStringLiteral("Muestra las opciones del detector de contorno\nOpciones")},
        {ID_VIEW_IMAGEBAR, QStringLiteral("Mostras/Ocultar el menú de figuras\nMenú de figuras")},
        {ID_SHOW_PROGRESS, QStringLiteral("Habilita o desabilita el cuadro de progreso\nVer Progreso")},
        {ID_RECOGNIZE, QStringLiteral("Reconocer la imagen\nReconocer")},
        {ID_RESTORE_IMAGE, QStringLiteral("Carga la imagen previa al reconocimiento\nRestaurar imagen")},
        {ID_FILE_NEW, QStringLiteral("Crea un nuevo documento\nNuevo")},
        {ID_FILE_OPEN, QStringLiteral("Abre un documento ya existente\nAbrir")},
        {ID_FILE_CLOSE, QStringLiteral("Cierra el documento activo\nCerrar")},
        {ID_FILE_SAVE, QStringLiteral("Guarda el documento activo\nGuardar")},
        {ID_FILE_SAVE_AS, QStringLiteral("Guarda el documento activo con un nuevo nombre\nGuardar como")},
        {ID_FILE_PRINT_SETUP, QStringLiteral("Cambia las opciones de impresora y de impresión\nConfigurar impresora")},
        {ID_FILE_PRINT, QStringLiteral("Imprime el documento activo\nImprimir")},
        {ID_FILE_PRINT_PREVIEW, QStringLiteral("Muestra páginas completas\nPresentación preliminar")},
        {ID_EDIT_COPY, QStringLiteral("Copia la selección y la coloca en el portapapeles\nCopiar")},
        {ID_EDIT_CUT, QStringLiteral("Corta la selección y la coloca en el portapapeles\nCortar")},
        {ID_EDIT_PASTE, QStringLiteral("Inserta el contenido del portapapeles\nPegar")},
        {ID_EDIT_UNDO, QStringLiteral("Deshace la última acción\nDeshacer")},
        {ID_WINDOW_NEW, QStringLiteral("Abre otra ventana para el documento activo\nNueva ventana")},
        {ID_WINDOW_ARRANGE, QStringLiteral("Organiza los iconos en la parte inferior de la ventana\nOrganizar iconos")},
        {ID_WINDOW_CASCADE, QStringLiteral("Organiza las ventanas de modo que se superpongan\nVentanas en cascada")},
        {ID_WINDOW_TILE_HORZ,
         QStringLiteral("Organiza las ventanas como mosaicos que no se superponen\nVentanas en mosaico")},
        {ID_APP_EXIT, QStringLiteral("Sale de la aplicación; le pide que guarde los documentos\nSalir")},
        {ID_HELP_FINDER, QStringLiteral("Muestra temas de ayuda\nTemas de ayuda")},
        {ID_VIEW_TOOLBAR, QStringLiteral("Muestra u oculta la barra de herramientas\nAlternar Barra de herramientas")},
        {ID_VIEW_STATUS_BAR, QStringLiteral("Muestra u oculta la barra de estado\nAlternar Barra de estado")},
    };
    return table;
}
} // namespace

QString AfxLoadString(unsigned id)
{
    // value() gives an empty string for a missing key and, unlike operator[] on a changeable hash,
    // adds no entry.
    return Table().value(id);
}

QString AfxLoadPrompt(unsigned id)
{
    const QString s = AfxLoadString(id);
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    // For "Abre un documento ya existente\nAbrir" the break is at index 30, so the first 30
    // characters are returned. A text without a break, such as "Preparado", is all prompt; a
    // template string that begins with a break has an empty one.
    return nl < 0 ? s : s.left(nl);
}

QString AfxLoadToolTip(unsigned id)
{
    const QString s = AfxLoadString(id);
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    // The test for a missing break matters: indexOf gives -1, and mid(0) would then return the
    // whole prompt as a tooltip. Only the first break splits, so any later ones stay in the
    // result.
    return nl < 0 ? QString() : s.mid(nl + 1);
}

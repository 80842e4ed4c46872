#pragma once
// The picture document: one bitmap file, held as a CDib. The file on disk is the only saved
// state; "Restaurar imagen" reads it again, throwing away what a recognition wrote.

#include "image/CDib.h"
#include "platform/CDocument.h"

class CZOLVDoc : public CDocument {
    Q_OBJECT
public:
    CZOLVDoc();
    ~CZOLVDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // Writes the picture as it is now (after a recognition, the outlines) as a BMP file.
    bool OnSaveDocument(const QString& path) override;
    void Serialize(QIODevice& file, bool bStoring) override;

    void OnRestoreImage();
    void OnUpdateRestoreImage(CCmdUI* pCmdUI);
    // Detector options: a picture window is active whenever this runs.
    void OnOptions();

    CDib m_dib;
};

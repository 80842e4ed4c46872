#pragma once
// The document of the figure editor: the figure of one dictionary image, read from the image's
// curve records and written back over them on save. It is tied to no file of its own.

#include "dictionary/CBezierSet.h"
#include "figure/CBezier.h"
#include "platform/CDocument.h"

class CBezierDoc : public CDocument {
    Q_OBJECT
public:
    CBezierDoc();
    ~CBezierDoc() override;

    // Records the image and appends its stored curves to the figure (the default shape when
    // it has none), then closes the figure. False when the database could not be opened or the
    // stored rows hold values that are missing or not whole numbers, or coordinates too large
    // to edit, or there is no memory for the whole figure (the figure then stays empty).
    bool LoadCurves(int nImage);

    bool IsModified() override;
    void SetModifiedFlag(bool bModified = true) override;
    bool OnNewDocument() override;
    // Reads nothing: the path only names the document.
    bool OnOpenDocument(const QString& path) override;
    // Replaces the image's stored curves by the figure, all or nothing.
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;
    bool SaveModified() override;

    bool m_bChanged = false;
    int m_nImage = 0;
    CBezierSet m_set;
    CBezier m_bezier;
};

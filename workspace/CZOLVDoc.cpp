#include "workspace/CZOLVDoc.h"

CZOLVDoc::CZOLVDoc() = default;
CZOLVDoc::~CZOLVDoc() = default;

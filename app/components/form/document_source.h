#pragma once

// Documents a file element offers from beside the document library (an equipment's documents,
// which the equipment feature provides): the control that picks one and hands over its file id,
// and the documents it listed last, which the element links the pick with so that the file
// shows offline too.

#include "models/document/document.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tarvik {

class DocumentSource
{
public:
    virtual ~DocumentSource() = default;

    virtual QWidget *makePicker(bool disabled, std::function<void(qint64 fileId)> onPicked,
                                QWidget *parent) const = 0;
    virtual QList<Document> listed() const = 0;
};

} // namespace tarvik

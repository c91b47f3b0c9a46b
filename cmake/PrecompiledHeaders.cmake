# Precompiled headers per layer: the Qt, QCoro and standard headers that nearly every source of
# the layer reads, parsed once per layer instead of once per source. Each layer's list holds only
# what that layer may include (a lower layer never includes a higher one), and only system
# headers in <...> form: the header CMake generates from the list is then the same in every
# clone, which the compiler cache needs (see CompilerCache.cmake). Off by default: beside the
# batches (Unity.cmake) they do not pay. Timed on one core, 17 batches and meta-object sources of the
# ci preset took 332 s of CPU without them and 323 s with them, and making the five headers takes
# about 75 s (each is 130-220 MB); they also change every object's cache key, and a build without
# them shows a source that forgot an include.
option(TARVIK_PCH "Precompile each layer's common headers" OFF)
if(NOT TARVIK_PCH)
    set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
set(TARVIK_PCH_CORE
    <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl>
    <QCoro/QCoroTask>
    <algorithm> <exception> <functional> <memory> <optional> <stdexcept> <utility> <vector>)
set(TARVIK_PCH_DATA ${TARVIK_PCH_CORE}
    <QDebug> <QDir> <QFileInfo> <QMap> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>)
set(TARVIK_PCH_LOGIC ${TARVIK_PCH_DATA}
    <QSet>)
set(TARVIK_PCH_UI ${TARVIK_PCH_LOGIC}
    <QColor> <QEvent> <QFrame> <QHBoxLayout> <QLabel> <QMouseEvent> <QPainter> <QPushButton>
    <QScrollArea> <QTimer> <QVBoxLayout> <QWidget>)
set(TARVIK_PCH_TESTS ${TARVIK_PCH_UI}
    <gtest/gtest.h>
    <QFile> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarvik::plugins {

// The 44-byte header of a 16-bit PCM WAV file holding `dataBytes` of samples.
QByteArray wavHeader(int sampleRate, int channels, quint32 dataBytes);

// Writes 16-bit PCM samples into a WAV file as they arrive. The header's sizes are right once
// finish() ran; until then a reader sees an empty recording, never a wrong length.
class WavWriter
{
public:
    bool open(const QString &path, int sampleRate, int channels);
    bool write(const QByteArray &samples);
    // Writes the final sizes and closes the file.
    bool finish();
    bool isOpen() const { return m_file.isOpen(); }
    qint64 dataBytes() const { return m_dataBytes; }
    QString errorString() const { return m_file.errorString(); }

private:
    QFile m_file;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_dataBytes = 0;
    QByteArray m_pending;
};

} // namespace tarvik::plugins

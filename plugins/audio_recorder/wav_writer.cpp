/*
 * Streams 16-bit PCM samples into a WAV file whose final length is not yet known. open() writes a
 * header that claims no data, write() appends whole sample frames and counts their bytes, and
 * finish() goes back to the start and writes the header again with the counted size. Both headers
 * are 44 bytes long, so the second covers the first exactly and leaves the samples alone.
 */
#include "audio_recorder/wav_writer.h"

#include <QtEndian>

#include <limits>

namespace tarvik::plugins {

namespace {

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// A RIFF chunk's size field holds 32 bits; longer recordings keep their first 4 GiB.
constexpr qint64 kMaxData = std::numeric_limits<quint32>::max() - 36;

} // namespace

QByteArray wavHeader(int sampleRate, int channels, quint32 dataBytes)
{
    const quint16 blockAlign = quint16(channels * 2);
    QByteArray out;
    out.reserve(44);
    out.append("RIFF", 4);
    // The size counts what follows this field: 4 bytes of WAVE, 24 of the format chunk and 8 of
    // the data chunk's head make 36.
    put32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, quint16(channels));
    put32(out, quint32(sampleRate));
    put32(out, quint32(sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, 16);
    out.append("data", 4);
    put32(out, dataBytes);
    return out;
}

bool WavWriter::open(const QString &path, int sampleRate, int channels)
{
    m_file.setFileName(path);
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_dataBytes = 0;
    m_pending.clear();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header = wavHeader(sampleRate, channels, 0);
    return m_file.write(header) == header.size();
}

bool WavWriter::write(const QByteArray &samples)
{
    if (!m_file.isOpen())
        return false;
    // Whole sample frames only, so that the data stays aligned; a split frame waits for its end.
    m_pending.append(samples);
    const qint64 frame = qint64(m_channels) * 2;
    const qint64 room = kMaxData - m_dataBytes;
    // A full file drops further samples and still reports success, so a long recording does not
    // end in an error.
    if (room < frame) {
        m_pending.clear();
        return true;
    }
    // Rounds down to whole frames: in stereo, 10 pending bytes give 10 / 4 * 4 = 8 to write, and 2
    // stay in m_pending.
    const qint64 length = qMin<qint64>(m_pending.size(), room) / frame * frame;
    if (length <= 0)
        return true;
    if (m_file.write(m_pending.constData(), length) != length)
        return false;
    m_pending.remove(0, length);
    m_dataBytes += length;
    return true;
}

bool WavWriter::finish()
{
    if (!m_file.isOpen())
        return false;
    bool ok = m_file.seek(0);
    const QByteArray header = wavHeader(m_sampleRate, m_channels, quint32(m_dataBytes));
    ok = ok && m_file.write(header) == header.size();
    ok = ok && m_file.flush();
    m_file.close();
    return ok;
}

} // namespace tarvik::plugins

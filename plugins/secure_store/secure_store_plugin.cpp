#include "secure_store/secure_store_plugin.h"

#include "platform/platform_error.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tarvik::plugins {

namespace {

Q_LOGGING_CATEGORY(lcKeyRing, "tarvik.platform")

QString codeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return QStringLiteral("noError");
    case QKeychain::EntryNotFound:
        return QStringLiteral("entryNotFound");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("couldNotDeleteEntry");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("accessDeniedByUser");
    case QKeychain::AccessDenied:
        return QStringLiteral("accessDenied");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("noBackendAvailable");
    case QKeychain::NotImplemented:
        return QStringLiteral("notImplemented");
    case QKeychain::OtherError:
        break;
    }
    return QStringLiteral("otherError");
}

// The coroutine resumes inside the job's finished signal: the job is deleted from the loop.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<class Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Jobs answer from the event loop, after start() has returned.
QCoro::Task<void> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

PlatformError errorOf(const QKeychain::Job &job)
{
    return PlatformError(codeOf(job.error()), job.errorString());
}

} // namespace

SecureStorePlugin::SecureStorePlugin(QString service, bool hasKeyRing)
    : m_service(std::move(service))
{
    if (!hasKeyRing) {
        m_memory = std::make_unique<MemorySecureStore>();
        qCWarning(lcKeyRing) << "No key ring on this system: credentials are kept in memory"
                             << "until the program ends";
    }
}

bool SecureStorePlugin::systemHasKeyRing()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // Where the bus library looks for the session bus.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
#endif
}

QCoro::Task<std::optional<QString>> SecureStorePlugin::read(QString key)
{
    if (m_memory)
        co_return co_await m_memory->read(std::move(key));
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job);
    co_return job->textData();
}

QCoro::Task<void> SecureStorePlugin::write(QString key, QString value)
{
    if (m_memory) {
        co_await m_memory->write(std::move(key), std::move(value));
        co_return;
    }
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job);
}

QCoro::Task<void> SecureStorePlugin::remove(QString key)
{
    if (m_memory) {
        co_await m_memory->remove(std::move(key));
        co_return;
    }
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(*job);
}

} // namespace tarvik::plugins

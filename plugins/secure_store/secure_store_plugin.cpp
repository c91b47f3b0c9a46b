#include "secure_store/secure_store_plugin.h"

#include "platform/platform_error.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tarvik::plugins {

namespace {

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

SecureStorePlugin::SecureStorePlugin(QString service) : m_service(std::move(service)) { }

QCoro::Task<std::optional<QString>> SecureStorePlugin::read(QString key)
{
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
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job);
}

QCoro::Task<void> SecureStorePlugin::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(*job);
}

} // namespace tarvik::plugins

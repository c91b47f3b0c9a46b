#pragma once

// The pictures of the company's plans as the server last sent them, kept on disk so that a plan
// opens without network. The copies are the user's only and go with the company's other data.

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;

// The path (with its query) of an address on the server `apiHost`: a server path as it is, with
// one leading "/"; none for an address of another host.
std::optional<QString> serverPathOf(const QString &apiHost, const QString &address);

// Removes the copies kept in the user's cache: at logout and when another company signs in.
void removeKeptPlanPictures();

class PlanPictureRepository
{
public:
    // `folder` holds the copies; empty: "plan_pictures" in the user's cache.
    explicit PlanPictureRepository(ApiClient &api, QString folder = {});

    // The picture at `address` of the company server, from the server with its copy kept, or
    // the kept copy when the server cannot be reached or fails. A picture the server says is
    // gone or refused, or one of another server, throws as the request did.
    QCoro::Task<QByteArray> fetch(QString address);
    // Downloads the picture unless a copy is kept; a failure is only logged.
    QCoro::Task<void> precache(QString address);
    bool has(const QString &address) const;
    void clear();

private:
    QCoro::Task<QByteArray> download(QString address);
    QString folder() const;
    QString fileOf(const QString &address) const;
    void keep(const QString &address, const QByteArray &bytes) const;

    ApiClient &m_api;
    QString m_folder;
};

} // namespace tarvik

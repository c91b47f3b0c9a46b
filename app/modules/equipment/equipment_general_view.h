#pragma once

// The general tab of the equipment detail: the general data the user may read, field by field.
// The image can be replaced by an annotated photo or removed and the two statuses picked, with
// the edit right of their entries; the data the hub pushes for the equipment shows at once.

#include "components/tree/tree_fields.h"
#include "models/equipment/equipment.h"
#include "modules/equipment/equipment_services.h"
#include "modules/equipment/equipment_tabs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class ActionSheet;
class BaseInput;
class DropdownList;

// The hub topic of one equipment's general data.
QString equipmentTopic(const QString &site, const QString &secretCode, qint64 equipmentId);

// The equipment's image: the picture with a delete button, or an empty field that takes a
// photo from the camera or a picture file, each annotated on the drawing board first.
class EquipmentImageField final : public QWidget
{
    Q_OBJECT
public:
    EquipmentImageField(const EquipmentScreenServices &services, qint64 equipmentId,
                        std::optional<QString> imageUrl, bool canEdit, QWidget *parent = nullptr);
    ~EquipmentImageField() override;

    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *galleryButton() const { return m_gallery; }
    QWidget *cameraButton() const { return m_camera; }
    BaseInput *emptyField() const { return m_empty; }
    // Asks first; the removal goes out once confirmed.
    void askDelete();
    QCoro::Task<void> pickFromGallery();
    // The drawing board on the picture; its save replaces the image.
    void annotate(const QString &file);

private:
    QCoro::Task<void> loadPicture(QString url);

    EquipmentScreenServices m_services;
    qint64 m_id;
    bool m_canEdit;
    QLabel *m_picture = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_gallery = nullptr;
    QWidget *m_camera = nullptr;
    BaseInput *m_empty = nullptr;
    std::shared_ptr<bool> m_alive;
};

// A status of the equipment; with the edit right a tap offers the known statuses, and the
// status picked goes out when the sheet closes.
class EquipmentStatusField final : public QWidget
{
    Q_OBJECT
public:
    EquipmentStatusField(EquipmentGeneralBloc &general, const StatusCubit &statuses,
                         const QString &label, bool initial, qint64 equipmentId,
                         std::optional<qint64> statusId, QString shownText, bool readOnly,
                         std::optional<QString> colour, QWidget *parent = nullptr);

    ActionSheet *sheet() const { return m_sheet; }
    DropdownList *openList() const;
    QString text() const;
    void pick(qint64 id);

private:
    EquipmentGeneralBloc &m_general;
    const StatusCubit &m_statuses;
    bool m_initial;
    qint64 m_equipmentId;
    std::optional<qint64> m_statusId;
    std::optional<qint64> m_picked;
    ActionSheet *m_sheet;
    QPointer<DropdownList> m_list;
};

class EquipmentGeneralView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentGeneralView(const EquipmentScreenServices &services, const Equipment &equipment,
                         QWidget *parent = nullptr);

    // The shown fields' inputs by French label (the read-only texts).
    BaseInput *fieldOf(const QString &label) const { return m_fields.value(label); }
    EquipmentStatusField *statusOf(bool initial) const
    {
        return initial ? m_initial.data() : m_current.data();
    }
    EquipmentImageField *image() const { return m_image; }
    // The "Code article" field, null when it is not shown.
    Tree *articleTree() const { return m_articleTree; }
    bool isLoading() const;
    // The hub's pushes for the equipment reach the tab: the server granted its topic.
    bool followsHub() const;

private:
    void rebuild();
    void followHub();

    EquipmentScreenServices m_services;
    qint64 m_equipmentId;
    QHash<QString, FieldRights> m_rights;
    QStackedWidget *m_stack;
    QVBoxLayout *m_column;
    QList<QPointer<QWidget>> m_shown;
    QHash<QString, BaseInput *> m_fields;
    QPointer<EquipmentStatusField> m_initial;
    QPointer<EquipmentStatusField> m_current;
    QPointer<EquipmentImageField> m_image;
    QPointer<Tree> m_articleTree;
};

} // namespace tarvik

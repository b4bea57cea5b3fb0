-- The objects of a database at schema version 1, before any migration: the reference the
-- migrations are written against and tested from. Batches are separated by GO lines.
CREATE TABLE "SchedulerTable" (
    "GUID" UNIQUEIDENTIFIER NOT NULL,
    "ParentGUID" UNIQUEIDENTIFIER NULL,
    "Caption" VARCHAR(200) NULL,
    "EventType" INTEGER NULL,
    "Start" DATETIME NULL,
    "Finish" DATETIME NULL,
    "LabelColor" INTEGER NULL,
    "Location" VARCHAR(100) NULL,
    "Message" VARCHAR(400) NULL,
    "Options" INTEGER NULL,
    "RecurrenceIndex" INTEGER NULL,
    "RecurrenceInfo" TEXT NULL,
    "ResourceID" INTEGER NULL,
    "State" INTEGER NULL,
    "OwnerID" INTEGER NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" INTEGER NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL,
    CONSTRAINT "PK_SchedulerTable" PRIMARY KEY ("GUID")
);
GO
CREATE TABLE "ResourcesTable" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_ResourcesTable" PRIMARY KEY AUTOINCREMENT,
    "Name" VARCHAR(100) NULL,
    "Color" INTEGER NULL,
    "Image" IMAGE NULL,
    "Order" INTEGER NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "CustomFields" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomFields" PRIMARY KEY AUTOINCREMENT,
    "Name" VARCHAR(250) NULL,
    "Type" INTEGER NULL,
    "Order" INTEGER NULL,
    "DefaultValue" VARCHAR(250) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "CustomValues" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomValues" PRIMARY KEY AUTOINCREMENT,
    "SchedulerGUID" UNIQUEIDENTIFIER NULL,
    "CustomFieldsID" INTEGER NULL,
    "Value" TEXT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "LocationMRU" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_LocationMRU" PRIMARY KEY AUTOINCREMENT,
    "Location" TEXT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerUsers" (
    "UserID" INTEGER NOT NULL CONSTRAINT "PK_PlannerUsers" PRIMARY KEY AUTOINCREMENT,
    "LoginName" VARCHAR(50) NULL,
    "FullName" VARCHAR(100) NULL,
    "Password" VARCHAR(255) NULL,
    "AccessCount" INTEGER NULL,
    "CreatedDate" DATETIME NULL,
    "CreatedTime" DATETIME NULL,
    "Enabled" BIT NULL,
    "LastAccess" DATETIME NULL,
    "LastAccTime" DATETIME NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerPermissions" (
    "Permission" NVARCHAR(50) COLLATE NOCASE NOT NULL,
    "Items" VARCHAR(100) COLLATE NOCASE NULL,
    "Action" INTEGER NULL,
    "FormName" NVARCHAR(50) COLLATE NOCASE NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "PK_PlannerPermissions" PRIMARY KEY ("Permission")
);
GO
CREATE TABLE "PlannerUserAccess" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerUserAccess" PRIMARY KEY AUTOINCREMENT,
    "UserName" VARCHAR(50) NULL,
    "Permission" NVARCHAR(50) COLLATE NOCASE NOT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "FK_PlannerUserAccess_PlannerPermissions" FOREIGN KEY ("Permission")
        REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE
);
GO
CREATE TABLE "PlannerGroups" (
    "GroupID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroups" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "Description" NVARCHAR(100) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerGroupAccess" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroupAccess" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "Permission" NVARCHAR(50) COLLATE NOCASE NOT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "FK_PlannerGroupAccess_PlannerPermissions" FOREIGN KEY ("Permission")
        REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE
);
GO
CREATE TABLE "PlannerGroupMembers" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroupMembers" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "UserName" VARCHAR(50) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
-- Outlook links of the older synchronisation, read once by the first migration.
CREATE TABLE "SyncIds" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_SyncIds" PRIMARY KEY AUTOINCREMENT,
    "SchedulerID" UNIQUEIDENTIFIER NULL,
    "OutlookID" NVARCHAR(255) NULL
);
GO
CREATE VIEW vw_syncids AS
    SELECT "ID", "SchedulerID" AS schedulerid, "OutlookID" AS outlookid FROM "SyncIds";
GO
CREATE TABLE IF NOT EXISTS "AssignedColumns" (
    "TableName" TEXT NOT NULL,
    "RowKey" NOT NULL,
    "ColumnName" TEXT NOT NULL
);
GO
CREATE VIEW IF NOT EXISTS "VW_SchedulerTable" AS
    SELECT * FROM "SchedulerTable" WHERE coalesce("Deleted", 0) = 0;
GO
CREATE VIEW IF NOT EXISTS "VW_ResourcesTable" AS
    SELECT * FROM "ResourcesTable" WHERE coalesce("Deleted", 0) = 0;
GO
CREATE VIEW IF NOT EXISTS "VW_CustomFields" AS
    SELECT * FROM "CustomFields" WHERE coalesce("Deleted", 0) = 0;
GO
CREATE VIEW IF NOT EXISTS "VW_CustomValues" AS
    SELECT * FROM "CustomValues" WHERE coalesce("Deleted", 0) = 0;
GO
CREATE VIEW IF NOT EXISTS "VW_LocationMRU" AS
    SELECT * FROM "LocationMRU" WHERE coalesce("Deleted", 0) = 0;
GO
DROP TRIGGER IF EXISTS "setDeleteVW_SchedulerTable";
CREATE TRIGGER "setDeleteVW_SchedulerTable" INSTEAD OF DELETE ON "VW_SchedulerTable"
BEGIN
    UPDATE "SchedulerTable" SET "Deleted" = 1 WHERE "GUID" = OLD."GUID";
END;
GO
DROP TRIGGER IF EXISTS "setDeleteVW_ResourcesTable";
CREATE TRIGGER "setDeleteVW_ResourcesTable" INSTEAD OF DELETE ON "VW_ResourcesTable"
BEGIN
    UPDATE "ResourcesTable" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
END;
GO
DROP TRIGGER IF EXISTS "setDeleteVW_CustomFields";
CREATE TRIGGER "setDeleteVW_CustomFields" INSTEAD OF DELETE ON "VW_CustomFields"
BEGIN
    UPDATE "CustomFields" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
END;
GO
DROP TRIGGER IF EXISTS "setDeleteVW_CustomValues";
CREATE TRIGGER "setDeleteVW_CustomValues" INSTEAD OF DELETE ON "VW_CustomValues"
BEGIN
    UPDATE "CustomValues" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
END;
GO
DROP TRIGGER IF EXISTS "setDeleteVW_LocationMRU";
CREATE TRIGGER "setDeleteVW_LocationMRU" INSTEAD OF DELETE ON "VW_LocationMRU"
BEGIN
    UPDATE "LocationMRU" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationSchedulerTable";
CREATE TRIGGER "setCreationSchedulerTable" AFTER INSERT ON "SchedulerTable"
BEGIN
    UPDATE "SchedulerTable"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "GUID" = NEW."GUID";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedSchedulerTable";
CREATE TRIGGER "setAssignedDeletedSchedulerTable" BEFORE UPDATE OF "Deleted" ON "SchedulerTable"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('SchedulerTable', NEW."GUID", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateSchedulerTable";
CREATE TRIGGER "setUpdateSchedulerTable" AFTER UPDATE OF
    "GUID", "ParentGUID", "Caption", "EventType", "Start", "Finish", "LabelColor", "Location",
    "Message", "Options", "RecurrenceIndex", "RecurrenceInfo", "ResourceID", "State", "OwnerID",
    "Deleted"
ON "SchedulerTable"
BEGIN
    UPDATE "SchedulerTable"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "GUID" = NEW."GUID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable'
                         AND "RowKey" = NEW."GUID" AND "ColumnName" = 'Deleted');
    UPDATE "SchedulerTable"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "GUID" = NEW."GUID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable'
                         AND "RowKey" = NEW."GUID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable' AND "RowKey" = NEW."GUID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationResourcesTable";
CREATE TRIGGER "setCreationResourcesTable" AFTER INSERT ON "ResourcesTable"
BEGIN
    UPDATE "ResourcesTable"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedResourcesTable";
CREATE TRIGGER "setAssignedDeletedResourcesTable" BEFORE UPDATE OF "Deleted" ON "ResourcesTable"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('ResourcesTable', NEW."ID", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateResourcesTable";
CREATE TRIGGER "setUpdateResourcesTable" AFTER UPDATE OF
    "ID", "Name", "Color", "Image", "Order", "Deleted"
ON "ResourcesTable"
BEGIN
    UPDATE "ResourcesTable"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "ID" = NEW."ID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'ResourcesTable'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    UPDATE "ResourcesTable"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "ID" = NEW."ID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'ResourcesTable'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'ResourcesTable' AND "RowKey" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationCustomFields";
CREATE TRIGGER "setCreationCustomFields" AFTER INSERT ON "CustomFields"
BEGIN
    UPDATE "CustomFields"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedCustomFields";
CREATE TRIGGER "setAssignedDeletedCustomFields" BEFORE UPDATE OF "Deleted" ON "CustomFields"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('CustomFields', NEW."ID", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateCustomFields";
CREATE TRIGGER "setUpdateCustomFields" AFTER UPDATE OF
    "ID", "Name", "Type", "Order", "DefaultValue", "Deleted"
ON "CustomFields"
BEGIN
    UPDATE "CustomFields"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "ID" = NEW."ID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'CustomFields'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    UPDATE "CustomFields"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "ID" = NEW."ID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'CustomFields'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'CustomFields' AND "RowKey" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationCustomValues";
CREATE TRIGGER "setCreationCustomValues" AFTER INSERT ON "CustomValues"
BEGIN
    UPDATE "CustomValues"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedCustomValues";
CREATE TRIGGER "setAssignedDeletedCustomValues" BEFORE UPDATE OF "Deleted" ON "CustomValues"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('CustomValues', NEW."ID", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateCustomValues";
CREATE TRIGGER "setUpdateCustomValues" AFTER UPDATE OF
    "ID", "SchedulerGUID", "CustomFieldsID", "Value", "Deleted"
ON "CustomValues"
BEGIN
    UPDATE "CustomValues"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "ID" = NEW."ID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'CustomValues'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    UPDATE "CustomValues"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "ID" = NEW."ID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'CustomValues'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'CustomValues' AND "RowKey" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationLocationMRU";
CREATE TRIGGER "setCreationLocationMRU" AFTER INSERT ON "LocationMRU"
BEGIN
    UPDATE "LocationMRU"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedLocationMRU";
CREATE TRIGGER "setAssignedDeletedLocationMRU" BEFORE UPDATE OF "Deleted" ON "LocationMRU"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('LocationMRU', NEW."ID", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateLocationMRU";
CREATE TRIGGER "setUpdateLocationMRU" AFTER UPDATE OF
    "ID", "Location", "Deleted"
ON "LocationMRU"
BEGIN
    UPDATE "LocationMRU"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "ID" = NEW."ID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'LocationMRU'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    UPDATE "LocationMRU"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "ID" = NEW."ID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'LocationMRU'
                         AND "RowKey" = NEW."ID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'LocationMRU' AND "RowKey" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerUsers";
CREATE TRIGGER "setCreationPlannerUsers" AFTER INSERT ON "PlannerUsers"
BEGIN
    UPDATE "PlannerUsers"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "UserID" = NEW."UserID";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerUsers";
CREATE TRIGGER "setUpdatePlannerUsers" AFTER UPDATE OF
    "UserID", "LoginName", "FullName", "Password", "AccessCount", "CreatedDate", "CreatedTime",
    "Enabled", "LastAccess", "LastAccTime"
ON "PlannerUsers"
BEGIN
    UPDATE "PlannerUsers"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "UserID" = NEW."UserID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerUserAccess";
CREATE TRIGGER "setCreationPlannerUserAccess" AFTER INSERT ON "PlannerUserAccess"
BEGIN
    UPDATE "PlannerUserAccess"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerUserAccess";
CREATE TRIGGER "setUpdatePlannerUserAccess" AFTER UPDATE OF
    "ID", "UserName", "Permission"
ON "PlannerUserAccess"
BEGIN
    UPDATE "PlannerUserAccess"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerGroups";
CREATE TRIGGER "setCreationPlannerGroups" AFTER INSERT ON "PlannerGroups"
BEGIN
    UPDATE "PlannerGroups"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "GroupID" = NEW."GroupID";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerGroups";
CREATE TRIGGER "setUpdatePlannerGroups" AFTER UPDATE OF
    "GroupID", "GroupName", "Description"
ON "PlannerGroups"
BEGIN
    UPDATE "PlannerGroups"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "GroupID" = NEW."GroupID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerGroupAccess";
CREATE TRIGGER "setCreationPlannerGroupAccess" AFTER INSERT ON "PlannerGroupAccess"
BEGIN
    UPDATE "PlannerGroupAccess"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerGroupAccess";
CREATE TRIGGER "setUpdatePlannerGroupAccess" AFTER UPDATE OF
    "ID", "GroupName", "Permission"
ON "PlannerGroupAccess"
BEGIN
    UPDATE "PlannerGroupAccess"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerGroupMembers";
CREATE TRIGGER "setCreationPlannerGroupMembers" AFTER INSERT ON "PlannerGroupMembers"
BEGIN
    UPDATE "PlannerGroupMembers"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerGroupMembers";
CREATE TRIGGER "setUpdatePlannerGroupMembers" AFTER UPDATE OF
    "ID", "GroupName", "UserName"
ON "PlannerGroupMembers"
BEGIN
    UPDATE "PlannerGroupMembers"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "ID" = NEW."ID";
END;
GO
DROP TRIGGER IF EXISTS "setCreationPlannerPermissions";
CREATE TRIGGER "setCreationPlannerPermissions" AFTER INSERT ON "PlannerPermissions"
BEGIN
    UPDATE "PlannerPermissions"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "Permission" = NEW."Permission";
END;
GO
DROP TRIGGER IF EXISTS "setUpdatePlannerPermissions";
CREATE TRIGGER "setUpdatePlannerPermissions" AFTER UPDATE OF
    "Permission", "Items", "Action", "FormName"
ON "PlannerPermissions"
BEGIN
    UPDATE "PlannerPermissions"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "Permission" = NEW."Permission";
END;
GO

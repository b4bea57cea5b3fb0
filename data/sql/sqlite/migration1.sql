-- Migration from schema version 1 to 2: Outlook columns of events, the synchronisation flag
-- reset, the version table, and the Outlook links of the older synchronisation. (Views select
-- every column when they are used, so they need no refresh; the reading procedures are query
-- texts the program carries.) A failing batch is skipped.
ALTER TABLE "SchedulerTable" ADD COLUMN "OutlookId" VARCHAR(140) COLLATE NOCASE NULL;
GO
ALTER TABLE "SchedulerTable" ADD COLUMN "OutlookDate" DATETIME NULL;
GO
ALTER TABLE "SchedulerTable" ADD COLUMN "IsSynced" BIT NULL;
GO
DROP TRIGGER IF EXISTS "setAssignedIsSyncedSchedulerTable";
CREATE TRIGGER "setAssignedIsSyncedSchedulerTable" BEFORE UPDATE OF "IsSynced" ON "SchedulerTable"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('SchedulerTable', NEW."GUID", 'IsSynced');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateSchedulerTable";
CREATE TRIGGER "setUpdateSchedulerTable" AFTER UPDATE OF
    "GUID", "ParentGUID", "Caption", "EventType", "Start", "Finish", "LabelColor", "Location",
    "Message", "Options", "RecurrenceIndex", "RecurrenceInfo", "ResourceID", "State", "OwnerID",
    "Deleted", "OutlookId", "OutlookDate", "IsSynced"
ON "SchedulerTable"
BEGIN
    UPDATE "SchedulerTable"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "GUID" = NEW."GUID" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable'
                         AND "RowKey" = NEW."GUID" AND "ColumnName" = 'Deleted');
    UPDATE "SchedulerTable"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL,
        "IsSynced" = CASE WHEN EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable'
                                 AND "RowKey" = NEW."GUID" AND "ColumnName" = 'IsSynced')
                          THEN "IsSynced" ELSE 0 END
    WHERE "GUID" = NEW."GUID"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable'
                         AND "RowKey" = NEW."GUID" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'SchedulerTable' AND "RowKey" = NEW."GUID";
END;
GO
CREATE TABLE "DBVERSION" (
    "Version" INTEGER NOT NULL
);
GO
INSERT INTO "DBVERSION" ("Version") VALUES (2);
GO
UPDATE "SchedulerTable"
SET "OutlookId" = (SELECT CAST(s.outlookid AS VARCHAR(140)) FROM vw_syncids s
                   WHERE s.schedulerid = "SchedulerTable"."GUID" ORDER BY s."ID" DESC LIMIT 1);
GO

-- Views, triggers and indexes in their version 5 form. Run by the creation of a new database
-- and again by the last migration; every statement replaces what an older database holds.
--
-- Stamps: the wall clock of the machine that writes, and the fixed name 'local' for the writer
-- (SQLite has no login). Triggers are AFTER triggers that update the row; recursive triggers stay
-- off, so a trigger's own update does not fire it again.
--
-- "Was column X assigned by the statement": a BEFORE UPDATE OF X trigger fires only when X is
-- assigned. It notes the row in "AssignedColumns", which the AFTER UPDATE trigger of the same
-- row reads and empties again.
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
CREATE VIEW IF NOT EXISTS "VW_LabelColor" AS
    SELECT * FROM "LabelColor" WHERE coalesce("Deleted", 0) = 0;
GO
-- Deleting through a view marks the row deleted; the table's update trigger stamps it.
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
DROP TRIGGER IF EXISTS "setDeleteVW_LabelColor";
CREATE TRIGGER "setDeleteVW_LabelColor" INSTEAD OF DELETE ON "VW_LabelColor"
BEGIN
    UPDATE "LabelColor" SET "Deleted" = 1 WHERE "LabelColorId" = OLD."LabelColorId";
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
    "Deleted", "OutlookId", "OutlookDate", "IsSynced", "ReminderDate",
    "ReminderMinutesBeforeStart"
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
-- "RecurrenceEnd" lets the loading procedure skip series that ended before the loaded range. Only
-- the program can compute it; a statement that changes the series (by a client that does not
-- know the column, say) but leaves the column as it was makes it unknown again, so that no
-- series can be hidden by a stale end.
DROP TRIGGER IF EXISTS "clearRecurrenceEndSchedulerTable";
CREATE TRIGGER "clearRecurrenceEndSchedulerTable" AFTER UPDATE OF
    "RecurrenceInfo", "Start", "Finish", "EventType"
ON "SchedulerTable"
WHEN NEW."RecurrenceEnd" IS NOT NULL AND NEW."RecurrenceEnd" IS OLD."RecurrenceEnd"
     AND (NEW."RecurrenceInfo" IS NOT OLD."RecurrenceInfo" OR NEW."Start" IS NOT OLD."Start"
          OR NEW."Finish" IS NOT OLD."Finish" OR NEW."EventType" IS NOT OLD."EventType")
BEGIN
    UPDATE "SchedulerTable" SET "RecurrenceEnd" = NULL WHERE "GUID" = NEW."GUID";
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
DROP TRIGGER IF EXISTS "setCreationLabelColor";
CREATE TRIGGER "setCreationLabelColor" AFTER INSERT ON "LabelColor"
BEGIN
    UPDATE "LabelColor"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "LabelColorId" = NEW."LabelColorId";
END;
GO
DROP TRIGGER IF EXISTS "setAssignedDeletedLabelColor";
CREATE TRIGGER "setAssignedDeletedLabelColor" BEFORE UPDATE OF "Deleted" ON "LabelColor"
BEGIN
    INSERT INTO "AssignedColumns" VALUES ('LabelColor', NEW."LabelColorId", 'Deleted');
END;
GO
DROP TRIGGER IF EXISTS "setUpdateLabelColor";
CREATE TRIGGER "setUpdateLabelColor" AFTER UPDATE OF
    "LabelColorId", "Color", "Label", "Deleted"
ON "LabelColor"
BEGIN
    UPDATE "LabelColor"
    SET "DeletionDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "DeletionBy" = 'local'
    WHERE "LabelColorId" = NEW."LabelColorId" AND NEW."Deleted" = 1
      AND EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'LabelColor'
                         AND "RowKey" = NEW."LabelColorId" AND "ColumnName" = 'Deleted');
    UPDATE "LabelColor"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local',
        "DeletionDate" = NULL, "DeletionBy" = NULL
    WHERE "LabelColorId" = NEW."LabelColorId"
      AND NOT EXISTS (SELECT 1 FROM "AssignedColumns" WHERE "TableName" = 'LabelColor'
                         AND "RowKey" = NEW."LabelColorId" AND "ColumnName" = 'Deleted');
    DELETE FROM "AssignedColumns" WHERE "TableName" = 'LabelColor' AND "RowKey" = NEW."LabelColorId";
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
-- Indexes for loading a week: ordinary events by resource and start (the loading query bounds
-- the start from both sides by the longest event of each length class), the rarer multi-day and
-- long ones, changed and deleted occurrences by resource, patterns by series end (few series
-- are live at any date), and switched-on reminders by due date.
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_ResourceStart"
    ON "SchedulerTable" ("ResourceID", "Start");
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_MultiDayEvents"
    ON "SchedulerTable" ("ResourceID", "Start")
    WHERE julianday("Finish") - julianday("Start") > 1
      AND julianday("Finish") - julianday("Start") < 28;
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_LongEvents"
    ON "SchedulerTable" ("ResourceID", "Start")
    WHERE julianday("Finish") - julianday("Start") >= 28;
GO
DROP INDEX IF EXISTS "IX_SchedulerTable_Patterns";
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_Chains"
    ON "SchedulerTable" ("ResourceID") WHERE "EventType" NOT IN (0, 1);
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_SeriesEnd"
    ON "SchedulerTable" ("RecurrenceEnd", "ResourceID") WHERE "EventType" = 1;
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_Reminders"
    ON "SchedulerTable" ("ReminderDate") WHERE ("Options" & 4) > 0;
GO
CREATE INDEX IF NOT EXISTS "IX_CustomValues_SchedulerGUID"
    ON "CustomValues" ("SchedulerGUID", "CustomFieldsID");
GO
ANALYZE;
GO
-- The permission catalogue: three permissions per live resource, the fixed command permissions
-- under their current names, and no permission left over for a resource that is gone. Grants
-- follow renames and deletions through the cascading foreign keys. On a new database, which has
-- no resources and no permissions yet, this changes nothing.
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT 'Reminders of ' || r."Name" COLLATE NOCASE, NULL, 2, 'ResourcesSchedulerForm'
FROM "VW_ResourcesTable" r
WHERE r."Name" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" p
                                           WHERE p."Permission" = 'Reminders of ' || r."Name");
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT 'Edit ' || r."Name" COLLATE NOCASE, NULL, 2, 'ResourcesSchedulerForm'
FROM "VW_ResourcesTable" r
WHERE r."Name" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" p
                                           WHERE p."Permission" = 'Edit ' || r."Name");
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT 'View ' || r."Name" COLLATE NOCASE, NULL, 2, 'ResourcesSchedulerForm'
FROM "VW_ResourcesTable" r
WHERE r."Name" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" p
                                           WHERE p."Permission" = 'View ' || r."Name");
UPDATE "PlannerPermissions" SET "Permission" = 'Manage custom fields'
WHERE "Permission" = 'Edit custom fields' AND "Items" = 'bbEditCustomFields' AND "Action" = 1
  AND "FormName" = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" WHERE "Permission" = 'Manage custom fields');
UPDATE "PlannerPermissions" SET "Permission" = 'Manage resources'
WHERE "Permission" = 'Edit resources' AND "Items" = 'bbEditResources' AND "Action" = 1
  AND "FormName" = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" WHERE "Permission" = 'Manage resources');
UPDATE "PlannerPermissions" SET "Permission" = 'Manage users'
WHERE "Permission" = 'User management' AND "Items" = 'bbUserManagement' AND "Action" = 1
  AND "FormName" = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" WHERE "Permission" = 'Manage users');
DELETE FROM "PlannerPermissions"
WHERE "Action" = 2 AND "Permission" LIKE 'Reminders of %'
  AND "Permission" NOT IN (SELECT 'Reminders of ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL);
DELETE FROM "PlannerPermissions"
WHERE "Action" = 2 AND "Permission" LIKE 'Edit %'
  AND "Permission" NOT IN (SELECT 'Edit ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL);
DELETE FROM "PlannerPermissions"
WHERE "Action" = 2 AND "Permission" LIKE 'View %'
  AND "Permission" NOT IN (SELECT 'View ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL);
GO

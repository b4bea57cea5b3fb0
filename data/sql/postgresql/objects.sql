-- Views, list splitting, reading procedures, triggers and indexes in their version 5 form.
-- Run by the creation of a new database and again by the last migration; every statement
-- replaces what an older database holds.
--
-- Audit stamps take the server's wall clock (the session's time zone is the workstation's) and
-- the login of the connection, as the triggers of the SQL Server database do.
--
-- "Was column X assigned by the statement" has no direct test in PL/pgSQL. A BEFORE UPDATE OF X
-- trigger fires only when X is assigned; named "setAssigned...", it fires before the general
-- "setUpdate..." trigger (triggers of one event fire in name order) and leaves a
-- transaction-local note that the general trigger reads and clears for each row.
CREATE OR REPLACE FUNCTION "NoteAssignedDeleted"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('agendix.assigned_deleted', '1', true);
    RETURN NEW;
END
$$
GO
CREATE OR REPLACE FUNCTION "NoteAssignedIsSynced"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('agendix.assigned_issynced', '1', true);
    RETURN NEW;
END
$$
GO
CREATE OR REPLACE FUNCTION "StampCreation"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW."CreationDate" := localtimestamp(3);
    NEW."CreationBy" := session_user;
    RETURN NEW;
END
$$
GO
CREATE OR REPLACE FUNCTION "StampUpdate"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW."UpdateDate" := localtimestamp(3);
    NEW."UpdateBy" := session_user;
    RETURN NEW;
END
$$
GO
-- Soft-delete tables: an update that assigns "Deleted" only stamps the deletion; any other
-- update stamps the change and clears the deletion stamp. TG_ARGV[0] = 'IsSynced' adds the reset
-- of the synchronisation flag unless the statement assigns it.
CREATE OR REPLACE FUNCTION "StampSoftDeleteUpdate"() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    assignedDeleted boolean := coalesce(current_setting('agendix.assigned_deleted', true), '') = '1';
    assignedIsSynced boolean := coalesce(current_setting('agendix.assigned_issynced', true), '') = '1';
BEGIN
    PERFORM set_config('agendix.assigned_deleted', '', true);
    PERFORM set_config('agendix.assigned_issynced', '', true);
    IF assignedDeleted THEN
        IF NEW."Deleted" = 1 THEN
            NEW."DeletionDate" := localtimestamp(3);
            NEW."DeletionBy" := session_user;
        END IF;
        RETURN NEW;
    END IF;
    NEW."UpdateDate" := localtimestamp(3);
    NEW."UpdateBy" := session_user;
    NEW."DeletionDate" := NULL;
    NEW."DeletionBy" := NULL;
    IF TG_NARGS > 0 AND TG_ARGV[0] = 'IsSynced' AND NOT assignedIsSynced THEN
        NEW."IsSynced" := 0;
    END IF;
    RETURN NEW;
END
$$
GO
CREATE OR REPLACE VIEW "VW_SchedulerTable" AS
    SELECT * FROM "SchedulerTable" WHERE coalesce("Deleted", 0) = 0
GO
CREATE OR REPLACE VIEW "VW_ResourcesTable" AS
    SELECT * FROM "ResourcesTable" WHERE coalesce("Deleted", 0) = 0
GO
CREATE OR REPLACE VIEW "VW_CustomFields" AS
    SELECT * FROM "CustomFields" WHERE coalesce("Deleted", 0) = 0
GO
CREATE OR REPLACE VIEW "VW_CustomValues" AS
    SELECT * FROM "CustomValues" WHERE coalesce("Deleted", 0) = 0
GO
CREATE OR REPLACE VIEW "VW_LocationMRU" AS
    SELECT * FROM "LocationMRU" WHERE coalesce("Deleted", 0) = 0
GO
CREATE OR REPLACE VIEW "VW_LabelColor" AS
    SELECT * FROM "LabelColor" WHERE coalesce("Deleted", 0) = 0
GO
-- Deleting through a view marks the row deleted; the table's update trigger stamps it.
CREATE OR REPLACE FUNCTION "setDeleteVW_SchedulerTable"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "SchedulerTable" SET "Deleted" = 1 WHERE "GUID" = OLD."GUID";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE FUNCTION "setDeleteVW_ResourcesTable"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "ResourcesTable" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE FUNCTION "setDeleteVW_CustomFields"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "CustomFields" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE FUNCTION "setDeleteVW_CustomValues"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "CustomValues" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE FUNCTION "setDeleteVW_LocationMRU"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "LocationMRU" SET "Deleted" = 1 WHERE "ID" = OLD."ID";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE FUNCTION "setDeleteVW_LabelColor"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE "LabelColor" SET "Deleted" = 1 WHERE "LabelColorId" = OLD."LabelColorId";
    RETURN OLD;
END
$$
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_SchedulerTable" INSTEAD OF DELETE ON "VW_SchedulerTable"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_SchedulerTable"()
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_ResourcesTable" INSTEAD OF DELETE ON "VW_ResourcesTable"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_ResourcesTable"()
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_CustomFields" INSTEAD OF DELETE ON "VW_CustomFields"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_CustomFields"()
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_CustomValues" INSTEAD OF DELETE ON "VW_CustomValues"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_CustomValues"()
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_LocationMRU" INSTEAD OF DELETE ON "VW_LocationMRU"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_LocationMRU"()
GO
CREATE OR REPLACE TRIGGER "setDeleteVW_LabelColor" INSTEAD OF DELETE ON "VW_LabelColor"
    FOR EACH ROW EXECUTE FUNCTION "setDeleteVW_LabelColor"()
GO
CREATE OR REPLACE TRIGGER "setCreationSchedulerTable" BEFORE INSERT ON "SchedulerTable"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedSchedulerTable" BEFORE UPDATE OF "Deleted"
    ON "SchedulerTable" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setAssignedIsSyncedSchedulerTable" BEFORE UPDATE OF "IsSynced"
    ON "SchedulerTable" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedIsSynced"()
GO
-- The series end is the program's bookkeeping, not a change of the event: writing it alone
-- stamps nothing.
CREATE OR REPLACE TRIGGER "setUpdateSchedulerTable" BEFORE UPDATE OF
    "GUID", "ParentGUID", "Caption", "EventType", "Start", "Finish", "LabelColor", "Location",
    "Message", "Options", "RecurrenceIndex", "RecurrenceInfo", "ResourceID", "State", "OwnerID",
    "Deleted", "OutlookId", "OutlookDate", "IsSynced", "ReminderDate",
    "ReminderMinutesBeforeStart"
    ON "SchedulerTable" FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"('IsSynced')
GO
-- "RecurrenceEnd" lets the loading procedure skip series that ended before the loaded range. Only
-- the program can compute it; a statement that changes the series (by a client that does not
-- know the column, say) but leaves the column as it was makes it unknown again, so that no
-- series can be hidden by a stale end.
CREATE OR REPLACE FUNCTION "ClearRecurrenceEnd"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW."RecurrenceEnd" := NULL;
    RETURN NEW;
END
$$
GO
CREATE OR REPLACE TRIGGER "clearRecurrenceEndSchedulerTable" BEFORE UPDATE OF
    "RecurrenceInfo", "Start", "Finish", "EventType"
    ON "SchedulerTable" FOR EACH ROW
    WHEN (NEW."RecurrenceEnd" IS NOT NULL
          AND NEW."RecurrenceEnd" IS NOT DISTINCT FROM OLD."RecurrenceEnd"
          AND (NEW."RecurrenceInfo" IS DISTINCT FROM OLD."RecurrenceInfo"
               OR NEW."Start" IS DISTINCT FROM OLD."Start"
               OR NEW."Finish" IS DISTINCT FROM OLD."Finish"
               OR NEW."EventType" IS DISTINCT FROM OLD."EventType"))
    EXECUTE FUNCTION "ClearRecurrenceEnd"()
GO
CREATE OR REPLACE TRIGGER "setCreationResourcesTable" BEFORE INSERT ON "ResourcesTable"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedResourcesTable" BEFORE UPDATE OF "Deleted"
    ON "ResourcesTable" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setUpdateResourcesTable" BEFORE UPDATE ON "ResourcesTable"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationCustomFields" BEFORE INSERT ON "CustomFields"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedCustomFields" BEFORE UPDATE OF "Deleted"
    ON "CustomFields" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setUpdateCustomFields" BEFORE UPDATE ON "CustomFields"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationCustomValues" BEFORE INSERT ON "CustomValues"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedCustomValues" BEFORE UPDATE OF "Deleted"
    ON "CustomValues" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setUpdateCustomValues" BEFORE UPDATE ON "CustomValues"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationLocationMRU" BEFORE INSERT ON "LocationMRU"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedLocationMRU" BEFORE UPDATE OF "Deleted"
    ON "LocationMRU" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setUpdateLocationMRU" BEFORE UPDATE ON "LocationMRU"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationLabelColor" BEFORE INSERT ON "LabelColor"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setAssignedDeletedLabelColor" BEFORE UPDATE OF "Deleted"
    ON "LabelColor" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedDeleted"()
GO
CREATE OR REPLACE TRIGGER "setUpdateLabelColor" BEFORE UPDATE ON "LabelColor"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerUsers" BEFORE INSERT ON "PlannerUsers"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerUsers" BEFORE UPDATE ON "PlannerUsers"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerUserAccess" BEFORE INSERT ON "PlannerUserAccess"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerUserAccess" BEFORE UPDATE ON "PlannerUserAccess"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerGroups" BEFORE INSERT ON "PlannerGroups"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerGroups" BEFORE UPDATE ON "PlannerGroups"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerGroupAccess" BEFORE INSERT ON "PlannerGroupAccess"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerGroupAccess" BEFORE UPDATE ON "PlannerGroupAccess"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerGroupMembers" BEFORE INSERT ON "PlannerGroupMembers"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerGroupMembers" BEFORE UPDATE ON "PlannerGroupMembers"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
CREATE OR REPLACE TRIGGER "setCreationPlannerPermissions" BEFORE INSERT ON "PlannerPermissions"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"()
GO
CREATE OR REPLACE TRIGGER "setUpdatePlannerPermissions" BEFORE UPDATE ON "PlannerPermissions"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
-- One row per non-empty element of a delimited list; an empty list yields no row.
CREATE OR REPLACE FUNCTION "ZVKParseString"("List" text, "Delimiter" text)
    RETURNS TABLE ("string" text) LANGUAGE sql IMMUTABLE AS $$
    SELECT btrim(element) FROM unnest(string_to_array("List", "Delimiter")) AS element
    WHERE btrim(element) <> ''
$$
GO
-- Events to load. The rule is written as disjoint branches joined by UNION ALL so that each
-- branch uses its own index: ordinary events overlapping the dates, by length (up to a day, up
-- to four weeks, longer: the start index is then bounded at both ends by the longest event of
-- the branch; the two longer kinds are rare and have partial indexes), recurrence patterns whose
-- series has not ended before the dates (an unknown end counts as not ended), changed and
-- deleted occurrences whatever the dates, and due reminders of live resources not already
-- returned.
-- "EndDate" before "StartDate" means that dates do not restrict the result.
CREATE OR REPLACE FUNCTION "SP_GetSchedulerData"("StartDate" timestamp, "EndDate" timestamp,
                                                 "ResourceIDs" varchar)
    RETURNS SETOF "VW_SchedulerTable" LANGUAGE plpgsql STABLE
    -- A plan made for one week and resource list is poor for the next: plan every call afresh.
    SET plan_cache_mode = force_custom_plan AS $$
DECLARE
    allResources boolean := coalesce("ResourceIDs" = '*', false);
    restricted boolean := NOT coalesce("EndDate" < "StartDate", false);
    dueBy timestamp := localtimestamp + interval '1 day';
    ids integer[];
BEGIN
    IF NOT allResources THEN
        ids := ARRAY(SELECT "string"::integer FROM "ZVKParseString"("ResourceIDs", ','));
    END IF;
    IF restricted AND NOT allResources THEN
        RETURN QUERY
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" = ANY (ids) AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" <= interval '1 day'
          AND e."Start" >= "StartDate" - interval '1 day' AND e."Start" <= "EndDate"
          AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" = ANY (ids) AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" > interval '1 day'
          AND e."Finish" - e."Start" < interval '28 days'
          AND e."Start" >= "StartDate" - interval '28 days' AND e."Start" <= "EndDate"
          AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" = ANY (ids) AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" >= interval '28 days'
          AND e."Start" <= "EndDate" AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" = ANY (ids)
          AND e."EventType" NOT IN (0, 1)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."EventType" = 1 AND e."RecurrenceEnd" >= "StartDate"
          AND e."ResourceID" = ANY (ids)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."EventType" = 1 AND e."RecurrenceEnd" IS NULL
          AND e."ResourceID" = ANY (ids)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE (e."Options" & 4) > 0 AND e."ReminderDate" <= dueBy
          AND e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND NOT (e."ResourceID" = ANY (ids)
                   AND coalesce((e."Finish" >= "StartDate" AND e."Start" <= "EndDate")
                                OR (e."EventType" <> 0
                                    AND (e."EventType" <> 1 OR e."RecurrenceEnd" IS NULL
                                         OR e."RecurrenceEnd" >= "StartDate")), false));
    ELSIF restricted THEN
        RETURN QUERY
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" <= interval '1 day'
          AND e."Start" >= "StartDate" - interval '1 day' AND e."Start" <= "EndDate"
          AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" > interval '1 day'
          AND e."Finish" - e."Start" < interval '28 days'
          AND e."Start" >= "StartDate" - interval '28 days' AND e."Start" <= "EndDate"
          AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND coalesce(e."EventType", 0) = 0
          AND e."Finish" - e."Start" >= interval '28 days'
          AND e."Start" <= "EndDate" AND e."Finish" >= "StartDate"
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND e."EventType" NOT IN (0, 1)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."EventType" = 1 AND e."RecurrenceEnd" >= "StartDate"
          AND e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."EventType" = 1 AND e."RecurrenceEnd" IS NULL
          AND e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE (e."Options" & 4) > 0 AND e."ReminderDate" <= dueBy
          AND e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND NOT coalesce((e."Finish" >= "StartDate" AND e."Start" <= "EndDate")
                           OR (e."EventType" <> 0
                               AND (e."EventType" <> 1 OR e."RecurrenceEnd" IS NULL
                                    OR e."RecurrenceEnd" >= "StartDate")), false);
    ELSIF NOT allResources THEN
        RETURN QUERY
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" = ANY (ids)
        UNION ALL
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE (e."Options" & 4) > 0 AND e."ReminderDate" <= dueBy
          AND e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
          AND NOT (e."ResourceID" = ANY (ids));
    ELSE
        RETURN QUERY
        SELECT e.* FROM "VW_SchedulerTable" e
        WHERE e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r);
    END IF;
END
$$
GO
CREATE OR REPLACE FUNCTION "SP_GetResources"("ResourceIDs" varchar)
    RETURNS SETOF "VW_ResourcesTable" LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF "ResourceIDs" = '*' THEN
        RETURN QUERY SELECT r.* FROM "VW_ResourcesTable" r;
    ELSE
        RETURN QUERY SELECT r.* FROM "VW_ResourcesTable" r
        WHERE r."ID" IN (SELECT "string"::integer FROM "ZVKParseString"("ResourceIDs", ','));
    END IF;
END
$$
GO
CREATE OR REPLACE FUNCTION "SP_GetCustomValues"("StartDate" timestamp, "EndDate" timestamp,
                                                "ResourceIDs" varchar, "CustomFieldsID" integer)
    RETURNS SETOF "VW_CustomValues" LANGUAGE plpgsql STABLE AS $$
DECLARE
    allResources boolean := coalesce("ResourceIDs" = '*', false);
    restricted boolean := NOT coalesce("EndDate" < "StartDate", false);
    ids integer[];
BEGIN
    IF NOT allResources THEN
        ids := ARRAY(SELECT "string"::integer FROM "ZVKParseString"("ResourceIDs", ','));
    END IF;
    IF NOT restricted AND allResources THEN
        RETURN QUERY SELECT cv.* FROM "VW_CustomValues" cv
        WHERE cv."CustomFieldsID" = "SP_GetCustomValues"."CustomFieldsID";
    ELSE
        RETURN QUERY SELECT cv.* FROM "VW_CustomValues" cv
        JOIN "VW_SchedulerTable" st ON cv."SchedulerGUID" = st."GUID"
        WHERE cv."CustomFieldsID" = "SP_GetCustomValues"."CustomFieldsID"
          AND (allResources OR st."ResourceID" = ANY (ids))
          AND (NOT restricted
               OR (st."Finish" >= "StartDate" AND st."Start" <= "EndDate")
               OR st."EventType" <> 0);
    END IF;
END
$$
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_ResourceStart"
    ON "SchedulerTable" ("ResourceID", "Start")
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_MultiDayEvents"
    ON "SchedulerTable" ("ResourceID", "Start")
    WHERE "Finish" - "Start" > interval '1 day' AND "Finish" - "Start" < interval '28 days'
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_LongEvents"
    ON "SchedulerTable" ("ResourceID", "Start")
    WHERE "Finish" - "Start" >= interval '28 days'
GO
-- Changed and deleted occurrences by resource; patterns by series end (few series are live at
-- any date).
DROP INDEX IF EXISTS "IX_SchedulerTable_Patterns"
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_Chains"
    ON "SchedulerTable" ("ResourceID") WHERE "EventType" NOT IN (0, 1)
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_SeriesEnd"
    ON "SchedulerTable" ("RecurrenceEnd", "ResourceID") WHERE "EventType" = 1
GO
CREATE INDEX IF NOT EXISTS "IX_SchedulerTable_Reminders"
    ON "SchedulerTable" ("ReminderDate") WHERE ("Options" & 4) > 0
GO
CREATE INDEX IF NOT EXISTS "IX_CustomValues_SchedulerGUID"
    ON "CustomValues" ("SchedulerGUID", "CustomFieldsID")
GO
-- Without these the planner takes the live-row condition for rare and loops badly.
CREATE STATISTICS IF NOT EXISTS "ST_SchedulerTable_Live" ON (coalesce("Deleted", 0))
    FROM "SchedulerTable"
GO
CREATE STATISTICS IF NOT EXISTS "ST_ResourcesTable_Live" ON (coalesce("Deleted", 0))
    FROM "ResourcesTable"
GO
ANALYZE "SchedulerTable"
GO
ANALYZE "ResourcesTable"
GO
-- The permission catalogue: three permissions per live resource, the fixed command permissions
-- under their current names, and no permission left over for a resource that is gone. Grants
-- follow renames and deletions through the cascading foreign keys. On a new database, which has
-- no resources and no permissions yet, this changes nothing.
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT ('Reminders of ' || r."Name") COLLATE "CaseInsensitive", NULL, 2,
       'ResourcesSchedulerForm'
FROM "VW_ResourcesTable" r
WHERE r."Name" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" p
                                           WHERE p."Permission" = 'Reminders of ' || r."Name");
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT ('Edit ' || r."Name") COLLATE "CaseInsensitive", NULL, 2, 'ResourcesSchedulerForm'
FROM "VW_ResourcesTable" r
WHERE r."Name" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "PlannerPermissions" p
                                           WHERE p."Permission" = 'Edit ' || r."Name");
INSERT INTO "PlannerPermissions" ("Permission", "Items", "Action", "FormName")
SELECT DISTINCT ('View ' || r."Name") COLLATE "CaseInsensitive", NULL, 2, 'ResourcesSchedulerForm'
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
WHERE "Action" = 2 AND left("Permission", 13) = 'Reminders of '
  AND "Permission" NOT IN (SELECT 'Reminders of ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL);
DELETE FROM "PlannerPermissions"
WHERE "Action" = 2 AND left("Permission", 5) = 'Edit '
  AND "Permission" NOT IN (SELECT 'Edit ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL);
DELETE FROM "PlannerPermissions"
WHERE "Action" = 2 AND left("Permission", 5) = 'View '
  AND "Permission" NOT IN (SELECT 'View ' || "Name" FROM "VW_ResourcesTable"
                           WHERE "Name" IS NOT NULL)
GO

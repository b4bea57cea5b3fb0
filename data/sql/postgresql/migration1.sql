-- Migration from schema version 1 to 2: Outlook columns of events, resource lists with "*",
-- the synchronisation flag reset, the version table, and the Outlook links of the older
-- synchronisation. A failing batch is skipped.
ALTER TABLE "SchedulerTable" ADD COLUMN "OutlookId" varchar(140) COLLATE "CaseInsensitive" NULL
GO
ALTER TABLE "SchedulerTable" ADD COLUMN "OutlookDate" timestamp(3) NULL
GO
ALTER TABLE "SchedulerTable" ADD COLUMN "IsSynced" smallint NULL
GO
CREATE OR REPLACE VIEW "VW_SchedulerTable" AS
    SELECT * FROM "SchedulerTable" WHERE coalesce("Deleted", 0) = 0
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
CREATE OR REPLACE FUNCTION "SP_GetSchedulerData"("StartDate" timestamp, "EndDate" timestamp,
                                                 "ResourceIDs" varchar)
    RETURNS SETOF "VW_SchedulerTable" LANGUAGE plpgsql STABLE AS $$
DECLARE
    allResources boolean := coalesce("ResourceIDs" = '*', false);
    restricted boolean := NOT coalesce("EndDate" < "StartDate", false);
    ids integer[];
BEGIN
    IF NOT allResources THEN
        ids := ARRAY(SELECT "string"::integer FROM "ZVKParseString"("ResourceIDs", ','));
    END IF;
    RETURN QUERY SELECT e.* FROM "VW_SchedulerTable" e
    WHERE (CASE WHEN allResources
                THEN e."ResourceID" IN (SELECT r."ID" FROM "VW_ResourcesTable" r)
                ELSE e."ResourceID" = ANY (ids) END)
      AND (NOT restricted
           OR (e."Finish" >= "StartDate" AND e."Start" <= "EndDate")
           OR e."EventType" <> 0);
END
$$
GO
CREATE OR REPLACE TRIGGER "setAssignedIsSyncedSchedulerTable" BEFORE UPDATE OF "IsSynced"
    ON "SchedulerTable" FOR EACH ROW EXECUTE FUNCTION "NoteAssignedIsSynced"();
CREATE OR REPLACE TRIGGER "setUpdateSchedulerTable" BEFORE UPDATE ON "SchedulerTable"
    FOR EACH ROW EXECUTE FUNCTION "StampSoftDeleteUpdate"('IsSynced')
GO
CREATE TABLE "DBVERSION" (
    "Version" integer NOT NULL
)
GO
INSERT INTO "DBVERSION" ("Version") VALUES (2)
GO
UPDATE "SchedulerTable" e
SET "OutlookId" = (SELECT CAST(s.outlookid AS varchar(140)) FROM vw_syncids s
                   WHERE s.schedulerid = e."GUID" ORDER BY s."ID" DESC LIMIT 1)
GO

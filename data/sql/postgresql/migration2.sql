-- Migration from schema version 2 to 3: PlannerPermissions.Items holds 200 characters; the
-- table's stamp triggers and the cascading foreign keys of the grants are restored. One batch
-- runs as one transaction.
ALTER TABLE "PlannerGroupAccess" DROP CONSTRAINT IF EXISTS "FK_PlannerGroupAccess_PlannerPermissions";
ALTER TABLE "PlannerUserAccess" DROP CONSTRAINT IF EXISTS "FK_PlannerUserAccess_PlannerPermissions";
ALTER TABLE "PlannerPermissions" ALTER COLUMN "Items" TYPE varchar(200) COLLATE "CaseInsensitive";
CREATE OR REPLACE TRIGGER "setCreationPlannerPermissions" BEFORE INSERT ON "PlannerPermissions"
    FOR EACH ROW EXECUTE FUNCTION "StampCreation"();
CREATE OR REPLACE TRIGGER "setUpdatePlannerPermissions" BEFORE UPDATE ON "PlannerPermissions"
    FOR EACH ROW EXECUTE FUNCTION "StampUpdate"()
GO
ALTER TABLE "PlannerUserAccess"
    ADD CONSTRAINT "FK_PlannerUserAccess_PlannerPermissions" FOREIGN KEY ("Permission")
    REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE NOT VALID
GO
ALTER TABLE "PlannerGroupAccess"
    ADD CONSTRAINT "FK_PlannerGroupAccess_PlannerPermissions" FOREIGN KEY ("Permission")
    REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE NOT VALID
GO
